// SPDX-License-Identifier: MIT
#include "PanelsHarness.h"
#include "RadioPanels.h"
#include "SavedState.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Checks how RadioPanels tells the user that something cannot be saved. RefusingStore puts a
// watched store, whose writes fail, under the model; each refusal goes through the failure handler
// to reportNotSaved(), and the notices that come out are kept as Notice values for comparison. The
// tests cover refused writes during use and problems announced together after launch.
struct Notice {
    QWidget* parent;
    QString text;
    QString detail;
};

// The model on a store that refuses every write it is asked to, its notices kept.
struct RefusingStore {
    PanelsHarness harness;
    // The store belongs to the harness, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would delete a member. The harness is declared first and therefore outlives
    // this.
    WatchedDefaultsStore watched{std::shared_ptr<DefaultsStore>(&harness.store, [](auto*) {})};
    std::vector<Notice> notices;
    // Declared last, so the model is destroyed before the notices and stores that its callbacks
    // and services refer to.
    std::unique_ptr<RadioPanels> panels;

    // The order matters: the watched store must be in place before make() builds the model on it,
    // and the failure handler comes last because it uses panels. Both callbacks capture this, so
    // the object must not be moved.
    RefusingStore()
    {
        harness.store.failWrites(true);
        harness.defaults = &watched;
        panels = harness.make(PanelViews{
            .makeMainWindow = [](RadioPanels&) { return std::make_unique<QWidget>(); },
            .makeDesktopPanel = nullptr,
            .pickImage = nullptr,
            .showAlert = nullptr,
            .showNotice =
                [this](QWidget* parent, const QString& text, const QString& detail) {
                    notices.push_back({parent, text, detail});
                },
        });
        watched.setFailureHandler([this](const std::string& key) {
            panels->reportNotSaved(savedStateOfKey(key), "refused " + key);
        });
    }
};

} // namespace

// Two refused station writes share one key and give one notice; a refused track write belongs to
// another part and gives the second.
TEST(RadioPanelsSavedState, EachPartThatCannotBeSavedIsToldOnceAndReadingGoesOn)
{
    RefusingStore model;
    RadioPanels& panels = *model.panels;
    panels.openMainWindow();

    panels.selectStation(RadioStation::tokyoFM);
    model.harness.finishFetches();
    panels.selectStation(RadioStation::interFM);
    model.harness.finishFetches();
    // The pipeline's cache writes come from its worker threads.
    std::thread([&] { model.watched.setData("last-radio-track.interFM.v1", Bytes{1}); }).join();
    model.harness.finishFetches();

    ASSERT_EQ(model.notices.size(), 2u);
    EXPECT_EQ(model.notices[0].text, QStringLiteral("選局を保存できませんでした"));
    EXPECT_EQ(model.notices[0].detail, QStringLiteral("refused selected-radio-station"));
    EXPECT_EQ(model.notices[0].parent, panels.mainWindow());
    EXPECT_EQ(model.notices[1].text, QStringLiteral("最後に取得した曲を保存できませんでした"));
    EXPECT_THAT(model.harness.log->messages(),
                ElementsAre(HasSubstr("Created the single main window"),
                            "選局を保存できませんでした: refused selected-radio-station",
                            "最後に取得した曲を保存できませんでした: refused "
                            "last-radio-track.interFM.v1"));
    // The readings are what they would have been.
    EXPECT_EQ(panels.station(), RadioStation::interFM);
    EXPECT_EQ(panels.reading().status, RadioStatus::live);
    EXPECT_EQ(model.harness.source.calls().size(), 2u);
}

// Two problems passed in one call become one notice, with texts and details each joined by a line
// break in the order given. The launch comes first so that the main window exists as parent.
TEST(RadioPanelsSavedState, WhatCannotBeKeptThisRunIsToldInOneNotice)
{
    RefusingStore model;
    RadioPanels& panels = *model.panels;
    panels.finishLaunching();

    panels.tellCannotSave({{SavedStateTexts::noStore, "cannot open the defaults store"},
                           {SavedStateTexts::noHistory, "a newer version of pomi"}});

    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].parent, panels.mainWindow());
    EXPECT_EQ(model.notices[0].text.split('\n'),
              (QStringList{QString::fromUtf8(SavedStateTexts::noStore.data()),
                           QString::fromUtf8(SavedStateTexts::noHistory.data())}));
    EXPECT_EQ(model.notices[0].detail,
              QStringLiteral("cannot open the defaults store\na newer version of pomi"));
}
