// The number of working pixels one compute stage may spend: one unit stands
// for 1300 bytes of working memory per pixel, capped at 3,500,000.
#pragma once
#include <cstdint>

#include "platform/os/memory_status.h"

constexpr uint64_t kBudgetBytesPerPixel = 1300;
constexpr int kBudgetCap = 3500000;

// The budget the given figures allow: the smallest of total physical memory,
// available commit and free address space decides.
int memoryBudgetFrom(const kvos::MemoryStatus& status);
// The budget for the memory available now; 0 when it cannot be read.
int memoryBudget();
bool availableMemory(double* availPhysical, double* availVirtual);
