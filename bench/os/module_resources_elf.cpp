#include <link.h>

#include <cstring>

#include "bench/os/module_resources.h"
#include "bench/os/resource_directory.h"
#include "platform/native_resources.h"

namespace tarnwick {

namespace {

struct Search {
    uintptr_t module_handle;
    uint32_t id;
    const char* type;
    std::optional<std::span<const std::byte>> found;
};

uint32_t read_u32(const std::byte* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::size_t align_up(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// One PT_NOTE segment: a run of notes, each name and descriptor padded to the alignment.
std::optional<std::span<const std::byte>> find_in_notes(std::span<const std::byte> notes,
                                                        std::size_t alignment, uint32_t id,
                                                        const char* type)
{
    static constexpr char owner[] = TARNWICK_RESOURCE_NOTE_OWNER;
    std::size_t at = 0;
    while (notes.size() - at >= 12) {
        const uint32_t name_size = read_u32(notes.data() + at);
        const uint32_t descriptor_size = read_u32(notes.data() + at + 4);
        const uint32_t note_type = read_u32(notes.data() + at + 8);
        const std::size_t name_at = at + 12;
        if (name_size > notes.size() - name_at) {
            return std::nullopt;
        }
        const std::size_t descriptor_at = align_up(name_at + name_size, alignment);
        if (descriptor_at > notes.size() || descriptor_size > notes.size() - descriptor_at) {
            return std::nullopt;
        }
        if (note_type == TARNWICK_RESOURCE_NOTE_TYPE && name_size == sizeof owner &&
            std::memcmp(notes.data() + name_at, owner, sizeof owner) == 0) {
            return find_in_resource_directory(notes.subspan(descriptor_at, descriptor_size), id,
                                              type);
        }
        at = align_up(descriptor_at + descriptor_size, alignment);
        if (at > notes.size()) {
            break;
        }
    }
    return std::nullopt;
}

int visit_object(dl_phdr_info* info, std::size_t /*size*/, void* data)
{
    auto& search = *static_cast<Search*>(data);
    if (static_cast<uintptr_t>(info->dlpi_addr) != search.module_handle) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        const auto* start = reinterpret_cast<const std::byte*>(info->dlpi_addr + segment.p_vaddr);
        const std::size_t alignment = segment.p_align == 8 ? 8 : 4;
        search.found = find_in_notes({start, static_cast<std::size_t>(segment.p_memsz)}, alignment,
                                     search.id, search.type);
        if (search.found) {
            break;
        }
    }
    return 1;  // the module is found, with or without the resource
}

}  // namespace

std::optional<std::span<const std::byte>> find_module_resource(uintptr_t module_handle, uint32_t id,
                                                               const char* type)
{
    // The main program also has load address 0 when it is not position-independent.
    if (module_handle == 0 || type == nullptr) {
        return std::nullopt;
    }
    Search search{module_handle, id, type, std::nullopt};
    dl_iterate_phdr(visit_object, &search);
    return search.found;
}

}  // namespace tarnwick
