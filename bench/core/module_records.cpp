#include "bench/core/module_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "bench/core/host.h"
#include "bench/core/loader.h"

namespace tarnwick::bench {

namespace {

using Span = ModuleRecords::Span;

#define HOST_FIELD(record, field)                                             \
    Span                                                                      \
    {                                                                         \
        offsetof(record, field), sizeof(static_cast<record*>(nullptr)->field) \
    }
#define HOST_VAR_FIELDS(record, var)                                   \
    HOST_FIELD(record, var.var_ptr), HOST_FIELD(record, var.var_type), \
        HOST_FIELD(record, var.var_value), HOST_FIELD(record, var.var_old)

// Besides the host's own fields, the image fields a gauge may change while it runs
// (its elements' positions, hide flags and text colours) are left out of the check: a
// module that moves, hides or recolours an element is doing what the host allows.
std::vector<Span> header_spans(std::vector<Span> element_spans)
{
    element_spans.push_back(HOST_FIELD(ELEMENT_HEADER, position));
    element_spans.push_back(HOST_FIELD(ELEMENT_HEADER, image_flags));
    element_spans.push_back(HOST_FIELD(ELEMENT_HEADER, previous_position));
    element_spans.push_back(HOST_FIELD(ELEMENT_HEADER, ofs));
    element_spans.push_back(HOST_FIELD(ELEMENT_HEADER, previous_element));
    return element_spans;
}

// The fields the host writes in each record kind, and those the module may change.
std::vector<Span> host_spans(const ELEMENT_HEADER* element)
{
    switch (element->element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return header_spans(
            {{sizeof(ELEMENT_HEADER), sizeof(ELEMENT_STATIC_IMAGE) - sizeof(ELEMENT_HEADER)}});
    case ELEMENT_TYPE_ICON:
        return header_spans(
            {HOST_VAR_FIELDS(ELEMENT_ICON, source_var), HOST_FIELD(ELEMENT_ICON, switch_count),
             HOST_FIELD(ELEMENT_ICON, cur_icon), HOST_FIELD(ELEMENT_ICON, dst_icon),
             HOST_FIELD(ELEMENT_ICON, picon_data), HOST_FIELD(ELEMENT_ICON, save_buffer)});
    case ELEMENT_TYPE_STRING:
        return header_spans(
            {HOST_VAR_FIELDS(ELEMENT_STRING, source_var[0]),
             HOST_VAR_FIELDS(ELEMENT_STRING, source_var[1]),
             HOST_VAR_FIELDS(ELEMENT_STRING, source_var[2]), HOST_FIELD(ELEMENT_STRING, save_var),
             HOST_FIELD(ELEMENT_STRING, string), HOST_FIELD(ELEMENT_STRING, string_old),
             HOST_FIELD(ELEMENT_STRING, string_data), HOST_FIELD(ELEMENT_STRING, save_buffer),
             HOST_FIELD(ELEMENT_STRING, fg_color), HOST_FIELD(ELEMENT_STRING, bg_color),
             HOST_FIELD(ELEMENT_STRING, hilite_color), HOST_FIELD(ELEMENT_STRING, drawing),
             HOST_FIELD(ELEMENT_STRING, char_width), HOST_FIELD(ELEMENT_STRING, selection_start),
             HOST_FIELD(ELEMENT_STRING, selection_end), HOST_FIELD(ELEMENT_STRING, save_global_seq),
             HOST_FIELD(ELEMENT_STRING, use_user_color), HOST_FIELD(ELEMENT_STRING, user_color)});
    default:
        return header_spans({});
    }
}

constexpr std::array gauge_header_spans{
    HOST_FIELD(GAUGEHDR, x_adjust), HOST_FIELD(GAUGEHDR, y_adjust),
    HOST_FIELD(GAUGEHDR, position), HOST_FIELD(GAUGEHDR, parameters),
    HOST_FIELD(GAUGEHDR, size),     HOST_FIELD(GAUGEHDR, user_area),
    HOST_FIELD(GAUGEHDR, flags),
};

constexpr std::array mouse_rect_spans{HOST_FIELD(MOUSERECT, api_data)};

#undef HOST_VAR_FIELDS
#undef HOST_FIELD

// The complement of the host's spans within a record of `size` bytes.
std::vector<Span> module_spans(std::size_t size, std::vector<Span> host)
{
    std::sort(host.begin(), host.end(),
              [](const Span& a, const Span& b) { return a.offset < b.offset; });
    std::vector<Span> spans;
    std::size_t at = 0;
    for (const Span& span : host) {
        if (span.offset > at) {
            spans.push_back({at, span.offset - at});
        }
        at = std::max(at, span.offset + span.size);
    }
    if (at < size) {
        spans.push_back({at, size - at});
    }
    return spans;
}

// The mouse list up to and including its end-of-list row.
std::size_t mouse_rows(const MOUSERECT* rows)
{
    constexpr std::size_t max_rows = 4096;
    std::size_t count = 0;
    while (count < max_rows && rows[count].rect_type != MOUSE_RECT_EOL) {
        ++count;
    }
    return count + 1;
}

// Fills every entry of an array field. Through the record's bytes: inside a packed
// record a double or (at 64 bits) a pointer may lie off its natural alignment.
template <class Record, class T>
void fill(Record* record, std::size_t offset, std::size_t count, T value)
{
    auto* at = reinterpret_cast<std::byte*>(record) + offset;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(at + i * sizeof value, &value, sizeof value);
    }
}

// Where a byte of a record lies in the host's published layout: each field's offset
// here and there, from the one list of the published layout (module/host_interface_layout.h).
// A field that is itself a record, or an array of them (a header, variables), is mapped
// field by field in turn.
template <class Record>
constexpr char record_key = 0;

template <class Field>
constexpr const char* nested_key()
{
    using Element = std::remove_all_extents_t<Field>;
    if constexpr (std::is_same_v<Element, MODULE_VAR>) {
        return &record_key<MODULE_VAR>;
    } else if constexpr (std::is_same_v<Element, ELEMENT_HEADER>) {
        return &record_key<ELEMENT_HEADER>;
    } else {
        return nullptr;
    }
}

struct PublishedField {
    const char* record;
    std::size_t native_offset;
    std::size_t native_size;
    std::size_t published_offset;
    std::size_t published_size;  // 0: not given, as the native size but for pointers
    std::size_t count;           // the entries of an array, 1 for any other field
    const char* nested;
};

#define MEMBER_TYPE(record, field) decltype(static_cast<record*>(nullptr)->field)
#define PUBLISHED_FIELD(record, field, offset, size)                                           \
    PublishedField{&record_key<record>,                                                        \
                   offsetof(record, field),                                                    \
                   sizeof(static_cast<record*>(nullptr)->field),                               \
                   offset,                                                                     \
                   size,                                                                       \
                   std::max<std::size_t>(                                                      \
                       std::extent_v<std::remove_reference_t<MEMBER_TYPE(record, field)>>, 1), \
                   nested_key<std::remove_reference_t<MEMBER_TYPE(record, field)>>()},
#define PUBLISHED_OFFSET(record, field, offset) PUBLISHED_FIELD(record, field, offset, 0)
#define PUBLISHED_SIZE(record, size)

const PublishedField published_fields[] = {
    HOST_LAYOUT(PUBLISHED_FIELD, PUBLISHED_OFFSET, PUBLISHED_SIZE)};

#undef PUBLISHED_SIZE
#undef PUBLISHED_FIELD
#undef PUBLISHED_OFFSET
#undef MEMBER_TYPE

// The published offset of the byte at `native` of a record of this kind (at 32 bits the
// same number).
std::size_t published_offset(const char* record, std::size_t native)
{
    const PublishedField* field = nullptr;
    for (const PublishedField& candidate : published_fields) {
        if (candidate.record == record && candidate.native_offset <= native &&
            (field == nullptr || candidate.native_offset > field->native_offset)) {
            field = &candidate;
        }
    }
    if (field == nullptr) {
        return native;
    }
    const std::size_t published_size =
        field->published_size != 0 ? field->published_size : field->native_size;
    const std::size_t native_entry = field->native_size / field->count;
    const std::size_t published_entry = published_size / field->count;
    const std::size_t delta = native - field->native_offset;
    const std::size_t entry = std::min(delta / native_entry, field->count - 1);
    const std::size_t inside = delta - entry * native_entry;
    // A byte past the field (padding the native build adds) counts as its last.
    const std::size_t published_inside = field->nested != nullptr
                                             ? published_offset(field->nested, inside)
                                             : std::min(inside, published_entry - 1);
    return field->published_offset + entry * published_entry + published_inside;
}

const char* element_key(uint32_t element_type)
{
    switch (element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return &record_key<ELEMENT_STATIC_IMAGE>;
    case ELEMENT_TYPE_ICON:
        return &record_key<ELEMENT_ICON>;
    case ELEMENT_TYPE_STRING:
        return &record_key<ELEMENT_STRING>;
    default:
        return &record_key<ELEMENT_HEADER>;
    }
}

}  // namespace

std::size_t element_record_size(uint32_t element_type)
{
    switch (element_type) {
    case ELEMENT_TYPE_STATIC_IMAGE:
        return sizeof(ELEMENT_STATIC_IMAGE);
    case ELEMENT_TYPE_ICON:
        return sizeof(ELEMENT_ICON);
    case ELEMENT_TYPE_STRING:
        return sizeof(ELEMENT_STRING);
    default:
        return sizeof(ELEMENT_HEADER);
    }
}

void write_var_host_fields(MODULE_VAR& var, uint64_t frame)
{
    var.var_ptr = host_stamp_pointer(frame);
    var.var_type = host_stamp(frame);
    var.var_old = var.var_value;
}

uint32_t host_stamp(uint64_t frame)
{
    return 0x7A5E0000u | static_cast<uint32_t>(frame & 0xFFFFu);
}

void* host_stamp_pointer(uint64_t frame)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(host_stamp(frame)));
}

void ModuleRecords::add(const void* address, std::size_t size, const char* kind, std::string name,
                        std::vector<Span> host)
{
    const auto* begin = static_cast<const std::byte*>(address);
    for (const Record& record : records_) {
        if (record.address == begin && record.size == size) {
            return;  // the same record, reached once more
        }
        if (begin < record.address + record.size && record.address < begin + size) {
            throw RecordError("the module's records " + record.name + " and " + name +
                              " overlap: a record is smaller than the host reads it");
        }
    }
    Record record{begin, size, kind, std::move(name), module_spans(size, std::move(host)), {}};
    for (const Span& span : record.module_spans) {
        record.module_bytes.insert(record.module_bytes.end(), begin + span.offset,
                                   begin + span.offset + span.size);
    }
    records_.push_back(std::move(record));
}

void ModuleRecords::add_gauge(GAUGEHDR* header, const std::vector<ELEMENT_HEADER*>& elements)
{
    const std::string gauge = shown_gauge(header);
    add(header, sizeof(GAUGEHDR), &record_key<GAUGEHDR>, "\"" + gauge + "\" header",
        {gauge_header_spans.begin(), gauge_header_spans.end()});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        add(elements[i], element_record_size(elements[i]->element_type),
            element_key(elements[i]->element_type),
            "\"" + gauge + "\" element " + std::to_string(i + 1), host_spans(elements[i]));
    }
    if (header->mouse_rect != nullptr) {
        const std::size_t rows = mouse_rows(header->mouse_rect);
        for (std::size_t i = 0; i < rows; ++i) {
            add(&header->mouse_rect[i], sizeof(MOUSERECT), &record_key<MOUSERECT>,
                "\"" + gauge + "\" mouse row " + std::to_string(i + 1),
                {mouse_rect_spans.begin(), mouse_rect_spans.end()});
        }
    }
}

void ModuleRecords::write_host_fields(GAUGEHDR* header,
                                      const std::vector<ELEMENT_HEADER*>& elements, uint64_t frame)
{
    const uint32_t stamp = host_stamp(frame);
    void* const pointer = host_stamp_pointer(frame);
    header->x_adjust = 1.0f;
    header->y_adjust = 1.0f;
    header->position = PIXPOINT{static_cast<int32_t>(stamp), static_cast<int32_t>(stamp)};
    header->parameters = static_cast<char*>(pointer);
    header->size = PIXPOINT{static_cast<int32_t>(stamp), static_cast<int32_t>(stamp)};
    fill(header, offsetof(GAUGEHDR, user_area), std::size(header->user_area),
         static_cast<double>(stamp));
    header->flags = stamp;
    if (header->mouse_rect != nullptr) {
        const std::size_t rows = mouse_rows(header->mouse_rect);
        for (std::size_t i = 0; i < rows; ++i) {
            header->mouse_rect[i].api_data = pointer;
        }
    }

    ELEMENT_HEADER* previous = nullptr;
    for (ELEMENT_HEADER* element : elements) {
        element->previous_position = element->position;
        element->ofs = PIXPOINT{static_cast<int32_t>(stamp), static_cast<int32_t>(stamp)};
        element->previous_element = previous;
        previous = element;
        if (element->element_type == ELEMENT_TYPE_STATIC_IMAGE) {
            auto* image = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(element);
            fill(image, offsetof(ELEMENT_STATIC_IMAGE, image_data), std::size(image->image_data),
                 pointer);
            image->save_buffer = pointer;
            image->device_context = pointer;
            image->bitmap = pointer;
            image->reserved[0] = stamp;
            image->reserved[1] = stamp;
        } else if (element->element_type == ELEMENT_TYPE_ICON) {
            auto* icon = reinterpret_cast<ELEMENT_ICON*>(element);
            write_var_host_fields(icon->source_var, frame);
            icon->switch_count = stamp;
            icon->dst_icon = icon->cur_icon;
            icon->picon_data = pointer;
            icon->save_buffer = pointer;
        } else if (element->element_type == ELEMENT_TYPE_STRING) {
            auto* text = reinterpret_cast<ELEMENT_STRING*>(element);
            for (std::size_t i = 0; i < 3; ++i) {
                write_var_host_fields(text->source_var[i], frame);
                fill(text, offsetof(ELEMENT_STRING, save_var) + i * sizeof(double), 1,
                     text->source_var[i].var_value);
            }
            text->string_old = static_cast<char*>(pointer);
            text->string_data = pointer;
            text->save_buffer = pointer;
            fill(text, offsetof(ELEMENT_STRING, drawing), std::size(text->drawing), pointer);
            text->char_width = static_cast<uint16_t>(stamp);
            text->selection_start = 0;
            text->selection_end = 0;
            text->save_global_seq = stamp;
            text->use_user_color = 0;
            text->user_color = stamp;
        }
    }
}

void ModuleRecords::verify() const
{
    for (const Record& record : records_) {
        std::size_t at = 0;
        for (const Span& span : record.module_spans) {
            const std::byte* now = record.address + span.offset;
            const std::byte* was = record.module_bytes.data() + at;
            if (std::memcmp(now, was, span.size) != 0) {
                const auto changed =
                    std::mismatch(now, now + span.size, was).first - record.address;
                throw RecordError(
                    "the module's record " + record.name + " changed at byte " +
                    std::to_string(
                        published_offset(record.kind, static_cast<std::size_t>(changed))) +
                    " (as the host lays the record out), which only the module may set");
            }
            at += span.size;
        }
    }
}

}  // namespace tarnwick::bench
