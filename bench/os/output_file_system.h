// What OutputFile needs of the operating system, beside opening its temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarnwick::output_file_system {

// Moves the stream's position to `offset`, or to the end. False with errno set.
bool seek(std::FILE* stream, uint64_t offset);
bool seek_to_end(std::FILE* stream);
// Puts what the stream's file holds on the disk. False with errno set.
bool sync(std::FILE* stream);
// Puts the file `from` in place of `to`. False with `error` set to the reason.
bool replace(const std::string& from, const std::string& to, std::string& error);
// What `swap_in` found at the target.
enum class Before { nothing, kept, lost };
// Puts the file `from` in place of `to`; a file that was at `to` is then at `from`
// (kept), or gone where the system cannot exchange two names (lost). False with `error`.
bool swap_in(const std::string& from, const std::string& to, Before& before, std::string& error);
void remove(const std::string& path);
// The temporary file at `slot` is gone: a signal need not remove it any more.
void forget(int slot);

}  // namespace tarnwick::output_file_system
