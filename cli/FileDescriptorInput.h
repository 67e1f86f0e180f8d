// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <streambuf>

// Reads a file descriptor (the process's standard input) for a std::istream. A failed read
// throws from the buffer, which the stream turns into badbit: std::cin would report it as a
// plain end of input, and a closed or unreadable input would pass for an empty page.
class FileDescriptorInput : public std::streambuf {
public:
    explicit FileDescriptorInput(int descriptor);

protected:
    int_type underflow() override;

private:
    int m_descriptor;
    std::array<char, 65536> m_buffer{};
};
