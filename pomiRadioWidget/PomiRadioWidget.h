// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"
#include "ProgramContract.h"
#include "RadioServices.h"
#include "WidgetDeclaration.h"

#include <memory>
#include <string_view>

// The program's one widget, as the host offers, configures, refreshes and draws it.
struct PomiRadioWidget {
    static constexpr std::string_view kind = nowPlayingWidgetKind;
    static constexpr std::string_view displayName = "ラジオ放送曲";
    static constexpr std::string_view description =
        "ウィジェットを編集して、一覧から表示する放送局を選べます。";

    // Timelines read through the services and log to log.
    static WidgetDeclaration declaration(std::shared_ptr<const RadioServices> services, Logger log);
};

// The program entry: the widget host with no arguments, otherwise a command.
int pomiRadioWidgetMain(int argc, char** argv);
