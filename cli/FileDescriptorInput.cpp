// SPDX-License-Identifier: MIT
#include "FileDescriptorInput.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

// Feeds a stream from a file descriptor by refilling one fixed buffer each time the reader has
// used it up.
FileDescriptorInput::FileDescriptorInput(int descriptor)
    : m_descriptor(descriptor)
{
}

FileDescriptorInput::int_type FileDescriptorInput::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    ssize_t count = 0;
    // A signal can interrupt the read before any data arrives; that is no failure, so the read is
    // tried again.
    do {
        count = ::read(m_descriptor, m_buffer.data(), m_buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        throw std::system_error(errno, std::generic_category(), "read");
    }
    if (count == 0) {
        return traits_type::eof();
    }
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + count);
    return traits_type::to_int_type(*gptr());
}
