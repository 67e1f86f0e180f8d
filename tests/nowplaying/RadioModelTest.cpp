#include "RadioReading.h"
#include "RadioSource.h"
#include "RadioStation.h"

#include <gtest/gtest.h>

TEST(RadioStation, LooksUpOnlyExactRawValues)
{
    EXPECT_EQ(RadioStations::fromRawValue("interFM"), RadioStation::interFM);
    for (const char* text : {"InterFM", "interfm", "INTERFM", "", "jwave", " jWave"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RadioStations::fromRawValue(text), std::nullopt);
    }
}
