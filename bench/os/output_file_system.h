// What OutputFile needs of the operating system, beside opening its temporary file. Each
// gives 0 or the error number, and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick::output_file_system {

// Writes all of `bytes` at the descriptor's position; a write cut short, also by a
// signal, is taken up again. A write that takes no byte fails with EIO.
int write_all(int descriptor, const void* bytes, std::size_t size);
// The same at `offset`, the position left at the end of the file.
int write_all_at(int descriptor, uint64_t offset, const void* bytes, std::size_t size);
// Reads up to `size` bytes at `offset` into `got` (0 at the end).
int read_at(int descriptor, uint64_t offset, void* bytes, std::size_t size, std::size_t& got);
// Puts what the file holds on the disk.
int sync(int descriptor);
// Closes the descriptor, which is gone whatever the result: a close cut short by a
// signal has closed it too (the data was synced before, so nothing is lost).
int close(int descriptor);
// What `swap_in` found at the target.
enum class Before { nothing, kept, lost };
// Puts the file `from` in place of `to`; a file that was at `to` is then at `from`
// (kept), or gone where the system cannot exchange two names (lost).
int swap_in(const std::string& from, const std::string& to, Before& before);
int remove(const std::string& path);
// Removes an empty folder.
int remove_folder(const std::string& path);
// Notes a file or folder that could not be removed (take_left_behind); `what` says what
// it is, `about` names the output it belongs to.
void left_behind(const std::string& path, const char* what, const std::string& about,
                 int error) noexcept;
// The temporary file at `slot` is gone: a signal need not remove it any more.
void forget(int slot) noexcept;

}  // namespace tarnwick::output_file_system
