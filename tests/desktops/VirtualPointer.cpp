// SPDX-License-Identifier: MIT
// A pointer device for a Wayland compositor that has none (a headless one): its seat then
// offers a pointer to clients, and the test drives it through this device as a mouse would, by
// lines on standard input:
//   move X Y        the pointer to (X, Y) of the compositor's layout
//   press BUTTON    left or right
//   release BUTTON
//   layout WIDTH HEIGHT   the layout's new size, after outputs came or went
// Each line is answered with "ok" once the compositor has taken it in. Usage:
//   pomi-virtual-pointer WIDTH HEIGHT   (the layout's size)
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <wayland-client.h>

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;

const wl_registry_listener registryListener{
    .global =
        [](void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
                manager = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
                    registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

std::uint32_t now()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool buttonCode(const std::string& name, std::uint32_t& code)
{
    if (name == "left") {
        code = BTN_LEFT;
    } else if (name == "right") {
        code = BTN_RIGHT;
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: pomi-virtual-pointer WIDTH HEIGHT\n", stderr);
        return 2;
    }
    auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("pomi-virtual-pointer: no Wayland display\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (manager == nullptr) {
        std::fputs("pomi-virtual-pointer: the compositor makes no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "move") {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            if (!(words >> x >> y)) {
                std::cout << "error: move X Y" << std::endl;
                continue;
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
        } else if (verb == "layout") {
            if (!(words >> width >> height)) {
                std::cout << "error: layout WIDTH HEIGHT" << std::endl;
                continue;
            }
            std::cout << "ok" << std::endl;
            continue;
        } else if (verb == "press" || verb == "release") {
            std::string name;
            std::uint32_t code = 0;
            if (!(words >> name) || !buttonCode(name, code)) {
                std::cout << "error: " << verb << " left|right" << std::endl;
                continue;
            }
            zwlr_virtual_pointer_v1_button(pointer, now(), code,
                                           verb == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                           : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            std::cout << "error: unknown command " << verb << std::endl;
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            std::fputs("pomi-virtual-pointer: the compositor went away\n", stderr);
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    return 0;
}
