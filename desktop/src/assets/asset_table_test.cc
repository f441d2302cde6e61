/*
 * Tests the asset table on two entries compressed at test time: path resolution including view
 * paths and refused paths, decompression of intact and damaged entries, and media types. A last
 * test runs the table that is linked into the program.
 */
#include "assets/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace velkor::desktop {
namespace {

std::vector<unsigned char> brotli(std::string_view raw) {
  // The encoder's bound plus a margin; size is updated to the real compressed length, which the
  // resize then keeps.
  size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::vector<unsigned char> out(size);
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                        reinterpret_cast<const uint8_t*>(raw.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Members are initialised in declaration order, so the packed vectors exist before assets points
// into them, and assets before table keeps pointers to its elements.
class AssetTableTest : public ::testing::Test {
 protected:
  std::string index_html = "<!doctype html><title>Velkor</title>";
  std::string script = "export const a = 1;\n";
  std::vector<unsigned char> index_packed = brotli(index_html), script_packed = brotli(script);
  // raw_size is the length of the uncompressed string, which decompress must reproduce exactly.
  std::vector<EmbeddedAsset> assets = {
      {"/index.html", "text/html; charset=utf-8", index_packed.data(), index_packed.size(), index_html.size()},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8", script_packed.data(), script_packed.size(),
       script.size()},
  };
  AssetTable table{assets};
};

TEST_F(AssetTableTest, ResolvesFilesAndTheInterfacesOwnViews) {
  struct Case {
    std::string path;
    const char* expected;  // nullptr: not found
  } cases[] = {
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/assets/index-abc.js?v=2", "/assets/index-abc.js"},
      {"/oberflaeche", "/index.html"},  // a view of the interface, reloaded
      {"/einstellungen/programm#oben", "/index.html"},
      {"/assets/fehlt.js", nullptr},
      {"/assets/ohne-punkt", nullptr},
      {"/fehlt.css", nullptr},
      {"/../index.html", nullptr},
      {"//index.html", nullptr},
      {"index.html", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* a = table.resolve(c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(a, nullptr) << c.path;
    } else {
      ASSERT_NE(a, nullptr) << c.path;
      EXPECT_STREQ(a->path, c.expected) << c.path;
    }
  }
}

TEST_F(AssetTableTest, DecompressesAndNoticesDamage) {
  EXPECT_EQ(*decompress(*table.resolve("/")), index_html);
  EXPECT_EQ(*decompress(*table.resolve("/assets/index-abc.js")), script);
  // Dropping the last 3 bytes leaves a stream that does not decode.
  EmbeddedAsset cut = assets[0];
  cut.size -= 3;
  EXPECT_EQ(decompress(cut).error().code, "asset_corrupt");
  // The buffer is one byte larger than the stream yields, so decoding succeeds but the size
  // comparison fails.
  EmbeddedAsset wrong_size = assets[0];
  wrong_size.raw_size += 1;
  EXPECT_FALSE(decompress(wrong_size).ok());
}

TEST(MimeTypes, ByEnding) {
  EXPECT_STREQ(mime_type_for("/assets/a.js"), "text/javascript; charset=utf-8");
  EXPECT_STREQ(mime_type_for("/manifest.webmanifest"), "application/manifest+json");
  EXPECT_STREQ(mime_type_for("/icon.svg"), "image/svg+xml");
  EXPECT_STREQ(mime_type_for("/a.wasm"), "application/wasm");
  EXPECT_STREQ(mime_type_for("/LIZENZ"), "application/octet-stream");
}

// The table linked into the program: whatever web/dist held at build time, there is
// always a start page and every entry decodes.
TEST(EmbeddedAssets, EveryEntryDecodes) {
  AssetTable table(embedded_assets());
  ASSERT_NE(table.resolve("/"), nullptr);
  for (const auto& a : embedded_assets()) EXPECT_TRUE(decompress(a).ok()) << a.path;
}

}  // namespace
}  // namespace velkor::desktop
