// SPDX-License-Identifier: MIT
#include "WidgetCard.h"

#include "BundleInfo.h"
#include "FakeTransport.h"
#include "MemoryDefaultsStore.h"
#include "MemoryLogSink.h"
#include "PomiRadioWidget.h"
#include "RadioCardImage.h"
#include "RadioCardWidget.h"
#include "TestEnvironment.h"
#include "WidgetFrame.h"

#include <future>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// The declaration over services that answer every reading with the demo sample.
struct DemoWidget {
    // Declared first because the initialiser of services takes it. With the demo variable set, a
    // reading needs neither the transport, which is given no answers, nor the store, which starts
    // empty.
    Variables environment{{"POMIRADIO_DEMO", "1"}};
    std::shared_ptr<const RadioServices> services =
        std::make_shared<const RadioServices>(RadioServices{
            .settings = RadioSettings::builtIn(),
            .transport = std::make_shared<FakeTransport>(),
            .defaults = std::make_shared<MemoryDefaultsStore>(),
            .now = [] { return RadioTime{} + 2'000'000'000s; },
            .environment = environmentViewing(environment),
        });
    // Kept beside the declaration so a test can read what the query logged. It must come before
    // it, since the declaration's logger takes the pointer.
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    WidgetDeclaration declaration = PomiRadioWidget::declaration(
        services, Logger(std::string(widgetIdentifier), "RadioTimeline", sink));
};

RadioEntry entryFor(RadioStation station)
{
    return {.date = RadioTime{} + 2'000'000'000s,
            .reading = RadioReading::sample(),
            .station = station};
}

TEST(WidgetCardTest, FamilyPicksLayoutAndPaddingAndTheStationPicksTheLink)
{
    const struct {
        WidgetFamily family;
        RadioStation station;
        bool compact;
        int padding;
        const char* url;
    } rows[] = {
        {WidgetFamily::systemSmall, RadioStation::jWave, true, 12, "pomionair://station/jWave"},
        {WidgetFamily::systemSmall, RadioStation::tokyoFM, true, 12, "pomionair://station/tokyoFM"},
        {WidgetFamily::systemMedium, RadioStation::interFM, false, 16,
         "pomionair://station/interFM"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const RadioEntry entry = entryFor(row.station);
        // The same entry goes through the widget and through the plain model, so the test shows
        // that both arrive at the same card.
        const WidgetCard view(entry, row.family);
        const WidgetCardModel model = widgetCardModel(entry, row.family);
        EXPECT_EQ(model.card.compact, row.compact);
        EXPECT_EQ(model.card.reading, entry.reading);
        EXPECT_EQ(model.card.station, row.station);
        EXPECT_EQ(model.card.version, appVersionText());
        EXPECT_EQ(model.padding, row.padding);
        EXPECT_EQ(model.url, QUrl(row.url));
        EXPECT_EQ(view.size(), widgetSize(row.family));
        EXPECT_EQ(view.card().card().compact, row.compact);
        EXPECT_EQ(view.card().card().reading, entry.reading);
    }
}

TEST(WidgetCardTest, CardSitsInsideThePaddingInTheDarkScheme)
{
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        const RadioEntry entry = entryFor(RadioStation::jWave);
        WidgetCard view(entry, family);
        // show() makes Qt apply the layout, without which the card has no final geometry; the
        // attribute keeps a window from appearing.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        const int padding = widgetCardModel(entry, family).padding;
        // Padding comes off all four sides: a small widget of 170 by 170 with 12 leaves a card of
        // 146 by 146.
        EXPECT_EQ(view.card().geometry(),
                  view.rect().adjusted(padding, padding, -padding, -padding));
        EXPECT_EQ(view.card().palette().color(QPalette::WindowText),
                  darkCardPalette().color(QPalette::WindowText));
    }
}

TEST(PomiRadioWidgetTest, DeclarationOffersTwoSizesAndTheStationEditor)
{
    DemoWidget widget;
    const WidgetDeclaration& declaration = widget.declaration;
    EXPECT_EQ(declaration.kind, "pomiRadio.NowPlaying");
    EXPECT_EQ(declaration.displayName, "ラジオ放送曲");
    EXPECT_EQ(declaration.description,
              "ウィジェットを編集して、一覧から表示する放送局を選べます。");
    EXPECT_THAT(declaration.supportedFamilies,
                ElementsAre(WidgetFamily::systemSmall, WidgetFamily::systemMedium));
    EXPECT_FALSE(declaration.contentMarginsEnabled);

    EXPECT_EQ(declaration.intent.title, "放送局を選ぶ");
    // The parameter is dereferenced below, so the test must end here if there is none.
    ASSERT_TRUE(declaration.intent.parameter);
    EXPECT_EQ(declaration.intent.parameter->title, "放送局");
    const EntityQuery& query = *declaration.intent.parameter->query;
    EXPECT_THAT(query.suggestedEntities(), ElementsAre(WidgetEntity{"jWave", "J-WAVE 81.3 FM"},
                                                       WidgetEntity{"tokyoFM", "TOKYO FM 80.0 FM"},
                                                       WidgetEntity{"interFM", "interfm 89.7 FM"}));
    // An id that names no station is dropped, where a timeline would turn it into J-WAVE:
    // "tokyofm" has no counterpart in the answer.
    EXPECT_THAT(query.entities({"tokyoFM", "tokyofm"}),
                ElementsAre(WidgetEntity{"tokyoFM", "TOKYO FM 80.0 FM"}));
    EXPECT_EQ(query.defaultResult(), (WidgetEntity{"jWave", "J-WAVE 81.3 FM"}));
    // defaultResult logs nothing, so the sink holds one line for each of the two earlier queries,
    // in call order.
    EXPECT_THAT(widget.sink->messages(), ElementsAre("Picker station IDs: jWave,tokyoFM,interFM",
                                                     "Station IDs requested: tokyoFM,tokyofm"));
}

// What a provider call hands its reply, waited for.
template <typename Answer, typename Call>
Answer answerOf(Call call)
{
    // A promise cannot be copied, so the reply holds it through a shared pointer and may itself be
    // copied.
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answered = answer->get_future();
    call([answer](Answer value) { answer->set_value(std::move(value)); });
    // The call has to reply exactly once: get() waits without a limit, and a second set_value
    // would throw.
    return answered.get();
}

TEST(PomiRadioWidgetTest, HostGetsTheProvidersEntriesAndEachEntryLinksToItsStation)
{
    DemoWidget widget;
    const TimelineProvider& provider = *widget.declaration.provider;
    const TimelineContext context{.family = WidgetFamily::systemSmall, .isPreview = false};

    const WidgetEntry placeholder = provider.placeholder(context);
    // Entries reach the host without their type, so it is checked before value() takes the
    // RadioEntry out.
    ASSERT_TRUE(placeholder.holds<RadioEntry>());
    EXPECT_EQ(placeholder.value<RadioEntry>().reading, RadioReading::sample());

    const auto timeline = answerOf<WidgetTimeline>([&](TimelineProvider::TimelineReply reply) {
        provider.timeline(WidgetConfiguration{.entityId = "interFM"}, context, {}, reply);
    });
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.policy, ReloadPolicy::after(timeline.entries[0].date + 120s));
    EXPECT_EQ(timeline.entries[0].value<RadioEntry>().station, RadioStation::interFM);

    const struct {
        std::optional<std::string> id;
        // The link follows the station the id resolved to, not the id itself: "InterFM" leads to
        // the J-WAVE address.
        const char* url;
    } rows[] = {
        {std::nullopt, "pomionair://station/jWave"},
        {"interFM", "pomionair://station/interFM"},
        {"InterFM", "pomionair://station/jWave"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const auto entry = answerOf<WidgetEntry>([&](TimelineProvider::EntryReply reply) {
            provider.snapshot(WidgetConfiguration{.entityId = row.id}, context, {}, reply);
        });
        // One snapshot serves both families: the size changes with the family and the link does
        // not.
        for (WidgetFamily family : widget.declaration.supportedFamilies) {
            const WidgetContent content = widget.declaration.view(entry, family);
            ASSERT_TRUE(content.widget);
            EXPECT_EQ(content.url, QUrl(row.url));
            EXPECT_EQ(content.widget->size(), widgetSize(family));
        }
    }
}

// How far a pixel is from a colour, in 8-bit steps of the farthest channel.
int distance(QColor pixel, QColor expected)
{
    // Alpha is left out, so the corner checks look at it separately. For instance, (14, 29, 46)
    // against (14, 32, 45) gives 3.
    return std::max({std::abs(pixel.red() - expected.red()),
                     std::abs(pixel.green() - expected.green()),
                     std::abs(pixel.blue() - expected.blue())});
}

// The view alone, drawn at two device pixels per point onto a clear image.
QImage drawn(const RadioEntry& entry, WidgetFamily family)
{
    WidgetCard view(entry, family);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Twice the size in pixels with a ratio of 2 keeps the painting in points: a 170 by 170 view
    // fills 340 by 340 pixels.
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels. Clearing it also means that whatever the view leaves
    // unpainted has alpha 0.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the gradient in the image is painted
    // by the view itself.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(WidgetCardTest, DrawsEdgeToEdgeOnTheGradientWhateverTheDesktopScheme)
{
    DemoWidget widget;
    const RadioEntry entry = entryFor(RadioStation::tokyoFM);
    // In 8-bit steps these two colours are about (14, 29, 46) and (24, 51, 71). The corner checks
    // allow each channel to be off by 3.
    const QColor start = QColor::fromRgbF(0.055f, 0.115f, 0.18f);
    const QColor end = QColor::fromRgbF(0.095f, 0.2f, 0.28f);
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        SCOPED_TRACE(std::string(familyName(family)));
        const QImage image = drawn(entry, family);
        const QSize size = widgetSize(family) * 2;
        ASSERT_EQ(image.size(), size);
        // The gradient reaches every corner; the host rounds them.
        EXPECT_LE(distance(image.pixelColor(0, 0), start), 3);
        EXPECT_LE(distance(image.pixelColor(size.width() - 1, size.height() - 1), end), 3);
        EXPECT_EQ(qAlpha(image.pixel(size.width() - 1, 0)), 255);
        // The host's rendering cuts the corner to alpha 0, while the bottom middle, away from the
        // rounding, must match the view exactly.
        const QImage hosted = renderWidget(widget.declaration, WidgetEntry(entry), family, 2);
        EXPECT_EQ(qAlpha(hosted.pixel(0, 0)), 0);
        EXPECT_EQ(hosted.pixelColor(size.width() / 2, size.height() - 1),
                  image.pixelColor(size.width() / 2, size.height() - 1));
        // Inside the padding the card draws its white title.
        int white = 0;
        // Counts nearly white pixels. The gradient cannot supply them: its lighter end has a
        // lightness of about 47, far below 230.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                white += image.pixelColor(x, y).lightness() > 230 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 100);

        // A light desktop changes nothing.
        const QPalette desktop = QApplication::palette();
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Text, Qt::black);
        // The palette belongs to the whole application, so the former one is kept and put back for
        // the tests that follow. The light one is set before drawn() builds a new view, which
        // therefore starts under it.
        QApplication::setPalette(light);
        const QImage underLight = drawn(entry, family);
        QApplication::setPalette(desktop);
        EXPECT_TRUE(underLight == image);
    }
}

} // namespace
