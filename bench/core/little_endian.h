// Little-endian fields of the RIFF and bitmap files the bench reads. Callers check bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick::bench {

inline uint32_t read_u32(std::span<const std::byte> bytes, std::size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

inline uint16_t read_u16(std::span<const std::byte> bytes, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned>(bytes[at]) |
                                 static_cast<unsigned>(bytes[at + 1]) << 8);
}

}  // namespace tarnwick::bench
