// The module's records as the host sees them. The host owns some fields of each record
// and writes them at run time; the module may change a few of its own while it runs (an
// element's position and hide flags, a text's colours); every other byte is the
// module's and must never change.
// The bench writes its fields with recognisable values, keeps a copy of the module's
// bytes and checks them, so a module that writes into its records, or declares a record
// too small for the host's fields, stops the run instead of passing by luck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/core/failure.h"
#include "module/host_interface.h"

namespace tarnwick::bench {

// The module's records are not what the host needs.
class RecordError : public Failure {
public:
    using Failure::Failure;
};

// A recognisable value for a host-owned field: 0x7A5E followed by the frame's low bits.
uint32_t host_stamp(uint64_t frame);
void* host_stamp_pointer(uint64_t frame);

class ModuleRecords {
public:
    struct Span {
        std::size_t offset;
        std::size_t size;
    };

    // Takes in the gauge's header, element records and mouse list, once per gauge.
    // Throws RecordError when one of them overlaps a record already taken in.
    void add_gauge(GAUGEHDR* header, const std::vector<ELEMENT_HEADER*>& elements);
    // Writes the host-owned fields of the gauge's header, elements and mouse list.
    void write_host_fields(GAUGEHDR* header, const std::vector<ELEMENT_HEADER*>& elements,
                           uint64_t frame);
    // Throws RecordError naming the first record whose module-owned bytes changed.
    void verify() const;

private:
    struct Record {
        const std::byte* address;
        std::size_t size;
        // Which kind of record, to name a byte by its published offset.
        const char* kind;
        std::string name;
        std::vector<Span> module_spans;
        std::vector<std::byte> module_bytes;
    };

    void add(const void* address, std::size_t size, const char* kind, std::string name,
             std::vector<Span> host_spans);

    std::vector<Record> records_;
};

// The size the host reads for an element of this type; an unknown type is read as far
// as its header.
std::size_t element_record_size(uint32_t element_type);

// What the bench writes into a variable record's var_type: every value it holds is a
// 64-bit double, which var_ptr points at.
constexpr uint32_t host_var_type_double = 1;

// The host's own fields of a variable record, as lookup_var and the element update
// pass write them before the value.
void write_var_host_fields(MODULE_VAR& var, uint64_t frame);

}  // namespace tarnwick::bench
