// The twenty levels look their own: each level's picture 10 s into a run of the built-in driver, taken
// headless offscreen, compared by its mean colour. Levels of different themes differ clearly (sky, haze,
// road and ground), and no two levels give the same picture.
#include "app/Game.h"
#include "app/ScreenshotTaker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One level's shot: Take fills everything but the theme, which the test sets from the level list.
// r, g and b hold channel sums while the pixels are added up, then means of 0..255.
struct Picture {
    std::string level;
    std::string theme;
    double r = 0, g = 0, b = 0;
    std::vector<unsigned char> pixels;
};

Picture Take(const std::string& level, const brimtest::TempDir& dir) {
    Picture p;
    p.level = level;
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    o.scene = level;
    // A data directory for each level, so that no run starts from what another one stored.
    o.dataDir = (dir / ("data_" + level)).string();
    o.seed = 1;
    // Half a second longer than the shot's time, so the run is still going when the picture is due
    // at 10 s.
    o.seconds = 10.5;
    std::string file = (dir / (level + ".png")).string();
    brimstack::ScreenshotTaker shots({{file, 10.0}}, 135, 240, o.dt);
    testing::internal::CaptureStdout();
    EXPECT_EQ(brimstack::RunHeadless(o, &shots), 0) << level;
    testing::internal::GetCapturedStdout();
    int w = 0, h = 0, n = 0;
    // The last argument asks for three channels whatever the PNG holds, so the buffer is w * h * 3
    // bytes.
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
    // Not an ASSERT, which can't be used in a function returning a value. The empty picture goes
    // back and the other levels are still taken.
    if (!px) {
        ADD_FAILURE() << level << ": no picture";
        return p;
    }
    p.pixels.assign(px, px + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(px);
    for (std::size_t i = 0; i < p.pixels.size(); i += 3) {
        p.r += p.pixels[i];
        p.g += p.pixels[i + 1];
        p.b += p.pixels[i + 2];
    }
    double count = static_cast<double>(p.pixels.size() / 3);
    p.r /= count;
    p.g /= count;
    p.b /= count;
    return p;
}

// Straight-line distance between the mean colours: 4 apart in each channel gives about 6.9, under
// the test's 8, and 5 apart gives about 8.7.
double MeanDistance(const Picture& a, const Picture& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// The mean per-pixel difference of two pictures of the same size, 0..255.
double PixelDifference(const Picture& a, const Picture& b) {
    // 0 fails the test's lower bound, so a missing picture never passes as a different one.
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    // Averaged over channel bytes: one channel 30 off in every pixel gives 10.
    return sum / static_cast<double>(a.pixels.size());
}

TEST(LevelPictures, EveryLevelLooksItsOwnAndTheThemesDifferAtAGlance) {
    brimtest::TempDir dir;
    std::vector<Picture> pictures;
    std::ifstream in(std::string(BRIM_CONTENT_DIR) + "/ScriptableObjects/LevelList.json");
    auto levels = nlohmann::json::parse(in)["levels"];
    ASSERT_EQ(levels.size(), 20u);
    for (const auto& entry : levels) {
        pictures.push_back(Take(entry["levelName"].get<std::string>(), dir));
        pictures.back().theme = entry["levelType"].get<std::string>();
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Each pair once: 190 for twenty levels.
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            const Picture &a = pictures[i], &b = pictures[j];
            SCOPED_TRACE(a.level + " and " + b.level);
            if (a.theme != b.theme) {
                EXPECT_GT(MeanDistance(a, b), 8.0)
                    << "a " << a.theme << " and a " << b.theme << " level look alike";
            }
            EXPECT_GT(PixelDifference(a, b), 10.0) << "the same picture";
        }
    }
}

}  // namespace
