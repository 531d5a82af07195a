// Where the segment files live and how one is opened, created and removed.
//
// Root: $TMP, else $TMPDIR, else /tmp, then "/boost_interprocess_" and the user
// name ($USERNAME, else $USER, else the account's login name). Segment folder:
// root + "/Morvane_IPC". Both folders are the user's own, mode 0700.
#pragma once

#include <boost/interprocess/file_mapping.hpp>

#include <cstddef>
#include <string>

enum class KvIpcOpenMode { createNew, openExisting };

inline constexpr const char* kKvIpcSegmentFolderName = "Morvane_IPC";

// Writes the root into root. Throws boost::interprocess::interprocess_exception
// for a user name that could leave the temporary folder ("/" or "..").
void getSegmentRootDir(std::string& root);

// Creates (0700) and checks the root and the segment folder, cleans every other
// entry of the root, and returns the segment folder. Throws
// boost::interprocess::interprocess_exception with the system error when a
// folder cannot be made, is a link, or belongs to another user.
std::string createSegmentDir();

// Opens segment folder + "/" + name for reading and writing; a busy file is
// tried again after 250 ms, 3 tries in all. Throws the library's exception.
boost::interprocess::file_mapping openSegmentFile(const std::string& name, KvIpcOpenMode mode);

// Removes segment folder + "/" + name; the storage lives on while any process
// still maps it. False on any failure; never throws.
bool removeSegmentFile(const std::string& name) noexcept;

// Removes segment folder + "/" + name only while that name still leads to the
// file open as fd (same device and inode, the name itself not followed): a
// later run's file of the same name is left alone. False when nothing was
// removed; never throws.
bool removeSegmentFileIfOpenAs(const std::string& name, int fd) noexcept;

// The file open as fd still holds at least bytes bytes, so a mapping of that
// many bytes can be touched without a bus error.
bool segmentFileHolds(int fd, std::size_t bytes) noexcept;
