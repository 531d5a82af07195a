// Roots, access rights, value types and limits of the plug-ins' registry cache.
#pragma once
#include <cstdint>

using HKEY = int32_t;  // a root key; 0 for none
constexpr HKEY HKEY_CURRENT_USER = 1;
constexpr HKEY HKEY_LOCAL_MACHINE = 2;

using REGSAM = uint32_t;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

// Bytes of a value's text (its NUL included) and of a value name.
constexpr int _MAX_REG_VALUE = 2048;
// Longest value name the loading reads, without its NUL.
constexpr int kMaxLoadedNameLength = 259;

// CRegistry flags.
constexpr int CREG_CREATE = 1;
constexpr int CREG_AUTOOPEN = 2;
constexpr int CREG_NOCACHE = 4;
constexpr int CREG_LOADING = 8;
