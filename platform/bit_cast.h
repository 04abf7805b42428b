// The bits of one value as another type of the same size. Every compiler the project
// builds with has the builtin behind std::bit_cast; not every C++ library it links has
// std::bit_cast itself.
#pragma once

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
    return __builtin_bit_cast(To, from);
}
