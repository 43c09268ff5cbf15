// The README's pictures of the factory presets (docs/presets/<id>.png) still show them: each is
// drawn again as the preset-pictures target draws it and compared pixel by pixel. A few pixels
// may differ where the machine's floating point rounds an edge otherwise; a changed preset moves
// curves and texts over thousands.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  unsigned width = 0, height = 0;
  std::vector<png_byte> rgba;
};

Image Read(const fs::path& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGBA;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    image.rgba.clear();
    return image;
  }
  image.width = png.width;
  image.height = png.height;
  return image;
}

// Pixels with a channel more than a faint shade apart.
long DifferingPixels(const Image& a, const Image& b) {
  long n = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (size_t c = 0; c < 4; ++c)
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 24) {
        ++n;
        break;
      }
  return n;
}

constexpr long kTolerance = 200;  // of about 900,000 pixels

class PresetPictures : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("ortel-preset-pictures-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(Run(std::string("'") + MAKE_TEST_SIGNAL + "' test-signal.wav >/dev/null"), 0);
  }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::string& command) const {
    const int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir;
};

TEST_F(PresetPictures, EachCommittedPictureShowsItsPreset) {
  const fs::path committed = fs::path(PROJECT_SOURCE_DIR) / "docs" / "presets";
  std::set<std::string> expected, found;
  for (const auto& e : fs::directory_iterator(committed))
    found.insert(e.path().filename().string());
  std::vector<Image> fresh;
  for (const FactoryPreset& p : kFactoryPresets) {
    SCOPED_TRACE(p.name);
    const std::string file = std::string(p.id) + ".png";
    expected.insert(file);
    ASSERT_EQ(Run(std::string("'") + ORTEL_PROCESS + "' -q --preset '" + p.name + "' --report " +
                  file + " test-signal.wav out.wav"),
              0);
    const Image drawn = Read(dir / file);
    const Image shown = Read(committed / file);
    ASSERT_FALSE(drawn.rgba.empty());
    ASSERT_FALSE(shown.rgba.empty()) << "docs/presets/" << file << " is missing or unreadable";
    ASSERT_EQ(shown.width, drawn.width);
    ASSERT_EQ(shown.height, drawn.height);
    EXPECT_LE(DifferingPixels(drawn, shown), kTolerance)
        << "docs/presets/" << file
        << " no longer shows its preset; redraw the pictures with `cmake --build --preset debug "
           "--target preset-pictures`";
    fresh.push_back(drawn);
  }
  EXPECT_EQ(found, expected) << "docs/presets/ holds pictures of presets that are not in the table";
  // The tolerance is far below what tells two presets apart.
  ASSERT_GE(fresh.size(), 2u);
  EXPECT_GT(DifferingPixels(fresh[0], fresh[1]), 20 * kTolerance);
}

}  // namespace
