// Loader widgets of the game: package URLs, textures the resource manager holds, pictures
// fetched from a real HTTP server on 127.0.0.1 (cached, first GIF frame, failures named by URL,
// late results dropped), and pointing loaders and icons at "Images/" pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/resources/res_load_type.h"
#include "client/resources/res_manager.h"
#include "client/resources/tz_loader.h"
#include "client/resources/ui_loader_utils.h"
#include "client/resources/web_texture_cache.h"
#include "engine/assets/asset.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "tests/client/resources/res_test_support.h"
#include "tests/engine/net/http_test_server.h"

namespace {

using eng::ui::UILoader;
using eng::ui::UIObjectFactory;
using eng::ui::UIPackage;
using game::ResLoadType;
using game::ResManager;
using game::TzLoader;
using game::UiLoaderUtils;
using game::WebTextureCache;

// A GIF of w x h pixels per frame, one palette index per frame (palette: black, red, green,
// blue). Codes are 3 bits wide; a clear code before every second pixel keeps them so.
std::string GifBytes(int w, int h, const std::vector<uint8_t>& frame_colors) {
  std::string out = "GIF89a";
  // Appends a 16-bit value with the low byte first, as GIF stores its sizes: 300 becomes 2C 01.
  const auto u16 = [&out](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  u16(w);
  u16(h);
  // The explicit length is needed because of the zero bytes; without it the string would end at
  // the first one.
  out += std::string("\x91\x00\x00", 3);  // global table of 4 colours
  out += std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
  for (const uint8_t color : frame_colors) {
    out += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 0.1 s per frame
    out.push_back('\x2C');
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.push_back('\x00');
    // With a minimum code size of 2, codes 0 to 3 are the colours, 4 is the clear code and 5 ends
    // the data, and codes start out 3 bits wide.
    out.push_back('\x02');  // minimum code size
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    // Packs codes starting at the lowest bit and writes a byte whenever eight bits are ready. For
    // colour 1 the first codes are 4, 1, 1: 4 + (1 << 3) + (1 << 6) = 76, so the byte 4C is
    // written and one bit stays in acc.
    const auto put = [&](uint32_t code) {
      acc |= code << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(static_cast<char>(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    };
    for (int i = 0; i < w * h; ++i) {
      // After a clear code, each pixel but the first makes the decoder add a table entry, starting
      // at 6. Two pixels add only entry 6. A third would add 7, fill the 3-bit range and widen the
      // codes to 4 bits.
      if (i % 2 == 0) {
        put(4);  // clear
      }
      put(color);
    }
    put(5);  // end of information
    // Writes the leftover bits. A 4 x 2 frame has 8 pixel codes, 4 clear codes and the end code:
    // 13 codes or 39 bits, which is 4 full bytes and 7 bits left over.
    if (bits > 0) { data.push_back(static_cast<char>(acc & 0xFF)); }
    // The data is cut into blocks of at most 255 bytes because each block's length is stored in a
    // single byte.
    for (size_t at = 0; at < data.size(); at += 255) {
      const std::string block = data.substr(at, 255);
      out.push_back(static_cast<char>(block.size()));
      out += block;
    }
    // A block of length zero ends this frame's data.
    out.push_back('\x00');
  }
  out.push_back('\x3B');
  return out;
}

// Package for the loader tests. BtnIcon and LblIcon hold a loader child named "icon". ComNoIcon
// has no child of that name, and ComGraphIcon has one that is a graph, so neither of them offers a
// loader to fill.
constexpr const char* kPackage = R"({
  "name": "TzPkg",
  "atlases": [{"id": "a0", "file": "TzPkg_atlas0.png", "width": 64, "height": 64}],
  "items": [
    {"name": "img_star", "type": "image", "atlas": "a0", "rect": [0, 0, 16, 16]},
    {"name": "BtnIcon", "type": "button", "size": [80, 40], "children": [
      {"kind": "loader", "name": "icon", "size": [32, 32]}]},
    {"name": "LblIcon", "type": "label", "size": [80, 40], "children": [
      {"kind": "loader", "name": "icon", "size": [32, 32]}]},
    {"name": "ComNoIcon", "type": "component", "size": [80, 40], "children": [
      {"kind": "graph", "name": "bg", "size": [80, 40]}]},
    {"name": "ComGraphIcon", "type": "component", "size": [80, 40], "children": [
      {"kind": "graph", "name": "icon", "size": [32, 32]}]}
  ]
})";

// Runs the loaders against an HTTP server that answers on its own threads while the test thread
// steps the frames. State shared by both sides, the request counts, is guarded by mutex_.
class TexturesTest : public res_test::ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    // Has to come before any object is created, so that the factory already builds loaders of the
    // game class, including those inside package items.
    game::RegisterTzLoader();
    ASSERT_NE(UIPackage::AddPackage(kPackage,
                                    [](const std::string& file) {
                                      // Stands in for reading the atlas file: a 64 x 64 texture
                                      // without pixels is enough, since the tests look only at
                                      // sizes and at whether content is shown.
                                      auto texture = std::make_shared<eng::ui::Texture>();
                                      texture->file = file;
                                      texture->width = texture->height = 64;
                                      return texture;
                                    }),
              nullptr)
        << UIPackage::LastError();
    // The pictures differ in size, so a test can tell by width or height which one a loader shows.
    Serve("/a.png", res_test::PngBytes(5, 3));
    Serve("/b.png", res_test::PngBytes(2, 9));
    // Two frames, red and then green, so showing the wrong frame would be seen in the colour.
    Serve("/anim.gif", GifBytes(4, 2, {1, 2}));
    Serve("/empty.gif", "GIF89a");
    Serve("/junk.png", "this is not a picture");
    Serve("/slow.png", res_test::PngBytes(6, 6), std::chrono::milliseconds(300));
    // A few bytes that declare 3000 x 2000 pixels (24 MB decoded): within the shipped budget,
    // over the web pictures' one.
    std::string big = res_test::PngBytes(6, 6);
    // In a PNG the width starts at byte 16 and the height at byte 20, high byte first. 3000 is
    // written as 00 00 0B B8 and 2000 as 00 00 07 D0, while the pixel data stays that of a 6 x 6
    // picture.
    for (int i = 0; i < 4; ++i) {
      big[16 + i] = static_cast<char>((3000U >> (24 - 8 * i)) & 0xFF);
      big[20 + i] = static_cast<char>((2000U >> (24 - 8 * i)) & 0xFF);
    }
    Serve("/declares-big.png", big);
    // One byte every half second, for as long as the client listens.
    server_.http().Get("/drip.png", [this](const httplib::Request& req, httplib::Response& res) {
      Count(req.path);
      res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The result of write is passed on, so the response ends once writing to the client fails.
        return sink.write("x", 1);
      });
    });
    server_.http().Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
      Count(req.path);
      res.status = 404;
    });
    // Started after the routes are added, so that no route is registered while server threads are
    // looking them up.
    server_.Start();
  }
  // Loaders go first, while the package and the modules they use still exist. The package and the
  // factory's registration follow, and the base then destroys the modules. Clearing the factory
  // keeps the game's loader class from reaching later tests in the same process.
  void TearDown() override {
    for (const auto& loader : loaders_) { loader->Dispose(); }
    loaders_.clear();
    UIPackage::RemovePackage("TzPkg");
    UIObjectFactory::Clear();
    ResTest::TearDown();
  }

  void Serve(const std::string& path, std::string body,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    // Body and delay are captured by value because the handler runs after Serve has returned. The
    // request is counted before the delay, so a slow answer shows up in Requests while it is still
    // pending. The content type names no picture format, so these pictures must be recognised by
    // their bytes.
    server_.http().Get(path, [this, body, delay](const httplib::Request& req, httplib::Response& res) {
      Count(req.path);
      std::this_thread::sleep_for(delay);
      res.set_content(body, "application/octet-stream");
    });
  }
  void Count(const std::string& path) {
    // Called from the server's threads while the test thread may be reading the counts.
    std::lock_guard lock(mutex_);
    ++requests_[path];
  }
  int Requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Indexing inserts a zero for a path never requested, which is why this method is not const.
    return requests_[path];
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  // Frames on the manual clock while the server answers in real time (bounded).
  bool WaitFor(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) { return false; }
      // Each pass runs one frame and then sleeps a millisecond of real time. Without the pause the
      // frames would spin while the server is still answering.
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A loader of the registered class that counts its completions.
  struct Watched {
    std::shared_ptr<UILoader> loader;
    // Shared counters: the signal handlers hold their own references, so they stay valid when a
    // Watched is copied or goes out of scope while its loader lives on in loaders_.
    std::shared_ptr<int> loaded = std::make_shared<int>(0);
    std::shared_ptr<int> failed = std::make_shared<int>(0);
    // True after either outcome. Waiting for this instead of success lets a failed load show up as
    // a wrong count and not as a ten-second timeout.
    bool Settled() const { return *loaded + *failed > 0; }
  };
  Watched NewLoader() {
    Watched w;
    w.loader = UIObjectFactory::NewLoader();
    // With auto-size the loader takes the size of its content, so its width and height reveal
    // which picture is shown.
    w.loader->SetAutoSize(true);
    w.loader->onLoaded.Connect([n = w.loaded] { ++*n; });
    w.loader->onLoadFailed.Connect([n = w.failed] { ++*n; });
    // Kept so that TearDown can dispose it. A loader that a test disposes itself is therefore
    // disposed a second time there.
    loaders_.push_back(w.loader);
    return w;
  }
  // Loads Images/<name> into the resource manager's cache.
  void CacheImage(const std::string& name, int w, int h) {
    Write("Images/" + name, res_test::PngBytes(w, h));
    // No requester is given, so the wait below polls the cache until the texture is there.
    ResManager::Inst()->GetTexture(name, ResLoadType::Texture, nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return ResManager::Inst()->GetTexture(name, ResLoadType::Texture) != nullptr; }));
  }
  static std::shared_ptr<eng::TextureAsset> AssetOf(const UILoader& loader) {
    // The cast is unchecked, so the loader must show a cached or web picture. Package textures in
    // these tests are plain eng::ui::Texture objects and must not be passed here. A loader without
    // a texture gives null.
    const auto tz = std::static_pointer_cast<game::TzTexture>(loader.texture());
    return tz == nullptr ? nullptr : tz->asset;
  }

  std::mutex mutex_;
  std::map<std::string, int> requests_;
  std::vector<std::shared_ptr<UILoader>> loaders_;
  // Last: its handlers count into requests_, so it stops before that goes.
  eng::test::TestServer server_;
};

TEST_F(TexturesTest, EveryLoaderIsTheGameClassAndShowsPackageItemsAndCachedTextures) {
  auto button = std::dynamic_pointer_cast<eng::ui::UIButton>(UIPackage::CreateObject("TzPkg", "BtnIcon"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->GetChild<TzLoader>("icon"), nullptr) << "loaders inside packages are the game class too";
  button->Dispose();

  CacheImage("logo.png", 4, 7);
  struct Case {
    std::string url;
    bool shown;
    float width;  // auto-sized from the content
  };
  // The expected widths come from the content: 16 from img_star's rect and 4 from the cached logo.
  // The absent picture has no size to check.
  for (const Case& c :
       {Case{"ui://TzPkg/img_star", true, 16}, Case{"logo.png", true, 4}, Case{"absent.png", false, 0}}) {
    SCOPED_TRACE(c.url);
    Watched w = NewLoader();
    ASSERT_NE(dynamic_cast<TzLoader*>(w.loader.get()), nullptr);
    w.loader->SetUrl(c.url);
    // No frame has been stepped since SetUrl, so each outcome must have been reported inside that
    // call.
    EXPECT_EQ(*w.loaded, c.shown ? 1 : 0) << "package items and cached textures show at once";
    EXPECT_EQ(*w.failed, c.shown ? 0 : 1);
    EXPECT_EQ(w.loader->hasContent(), c.shown);
    if (c.shown) { EXPECT_FLOAT_EQ(w.loader->width(), c.width); }
  }
  EXPECT_TRUE(LogContains("absent.png")) << "a texture that is not cached is named";
  EXPECT_EQ(ResManager::Inst()->GetTexture("absent.png", ResLoadType::Texture), nullptr)
      << "the loader only looks in the cache, it starts no load";
  // Would let a load started by mistake finish; the count stays at one, the logo.
  Step(3);
  EXPECT_EQ(ResManager::Inst()->CachedCount(ResLoadType::Texture), 1U);
}

TEST_F(TexturesTest, WebPicturesAreFetchedOnceDecodedShownAndCached) {
  Watched first = NewLoader();
  first.loader->SetUrl(Url("/a.png"));
  ASSERT_TRUE(WaitFor([&] { return first.Settled(); }));
  ASSERT_EQ(*first.loaded, 1);
  ASSERT_NE(first.loader->texture(), nullptr);
  EXPECT_EQ(first.loader->texture()->width, 5);
  EXPECT_EQ(first.loader->texture()->height, 3);
  EXPECT_FLOAT_EQ(first.loader->height(), 3.0F);
  // PngBytes fills all channels with 200, which is C8. Pixel (4, 2) is the last one of the 5 x 3
  // picture, so the decoded data reaches its end.
  EXPECT_EQ(AssetOf(*first.loader)->PixelRGBA(4, 2), 0xC8C8C8C8U);

  Watched second = NewLoader();
  second.loader->SetUrl(Url("/a.png"));
  ASSERT_TRUE(WaitFor([&] { return second.Settled(); }));
  EXPECT_EQ(*second.loaded, 1);
  EXPECT_EQ(AssetOf(*second.loader), AssetOf(*first.loader)) << "the cached picture is shared";
  EXPECT_EQ(Requests("/a.png"), 1) << "a cached picture is not fetched again";

  // Loaders that ask at the same time share one request.
  Watched x = NewLoader();
  Watched y = NewLoader();
  // Both URLs are set with no frame in between, so the second request finds the first still
  // running.
  x.loader->SetUrl(Url("/b.png"));
  y.loader->SetUrl(Url("/b.png"));
  ASSERT_TRUE(WaitFor([&] { return x.Settled() && y.Settled(); }));
  EXPECT_EQ(*x.loaded + *y.loaded, 2);
  EXPECT_EQ(y.loader->texture()->height, 9);
  EXPECT_EQ(Requests("/b.png"), 1);
  // The two entries are a.png and b.png; the number of loaders that show them does not matter.
  EXPECT_EQ(WebTextureCache::Inst()->Count(), 2U);
  EXPECT_EQ(WebTextureCache::Inst()->InFlightCount(), 0U);
}

// The cache was bounded by count, so a few huge pictures could hold gigabytes; it is bounded by
// the bytes of decoded pixels, oldest asked dropped first, the newest always kept.
TEST_F(TexturesTest, TheWebPictureCacheIsBoundedByBytes) {
  WebTextureCache* cache = WebTextureCache::Inst();
  cache->SetCapacityBytes(100);  // a.png holds 5 x 3 x 4 = 60 bytes, b.png 2 x 9 x 4 = 72
  // Loaded one after the other, so a.png is the older entry. Together they would need 60 + 72 =
  // 132 bytes, more than the 100 allowed, and a.png is dropped.
  for (const char* path : {"/a.png", "/b.png"}) {
    Watched w = NewLoader();
    w.loader->SetUrl(Url(path));
    ASSERT_TRUE(WaitFor([&] { return w.Settled(); }));
  }
  EXPECT_EQ(cache->Count(), 1U);
  EXPECT_EQ(cache->Bytes(), 72U);
  EXPECT_EQ(cache->Get(Url("/a.png")), nullptr);
  EXPECT_NE(cache->Get(Url("/b.png")), nullptr);
  // Lowering the capacity applies to what is already held, but the newest entry remains although
  // its 72 bytes exceed 10.
  cache->SetCapacityBytes(10);
  EXPECT_EQ(cache->Count(), 1U) << "the newest picture stays even when it alone is larger";
  cache->Clear();
  EXPECT_EQ(cache->Bytes(), 0U);
}

TEST_F(TexturesTest, GifShowsItsFirstFrame) {
  Watched w = NewLoader();
  w.loader->SetUrl(Url("/anim.gif"));
  ASSERT_TRUE(WaitFor([&] { return w.Settled(); }));
  ASSERT_EQ(*w.loaded, 1) << (LogLines().empty() ? "" : LogLines().back().text);
  EXPECT_EQ(w.loader->texture()->width, 4);
  EXPECT_EQ(w.loader->texture()->height, 2);
  const auto asset = AssetOf(*w.loader);
  // The first and the last pixel, so the whole frame has to be decoded.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 1}}) {
    // Red sits in the lowest byte and alpha in the highest, so this is opaque red. The second
    // frame's green would read 0xFF00FF00.
    EXPECT_EQ(asset->PixelRGBA(x, y), 0xFF0000FFU);
  }
}

TEST_F(TexturesTest, FailedWebPicturesReachTheFailurePathAndNameTheUrl) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(eng::test::ClosedPort()) + "/x.png";
  struct Case {
    std::string url;
    std::string cause;  // also in the logged line
  };
  // Four ways to fail: an HTTP error status, a body that is no picture, a GIF that ends after its
  // signature, and a port on which nothing listens.
  for (const Case& c : {Case{Url("/missing.png"), "404"}, Case{Url("/junk.png"), "not a readable image"},
                        Case{Url("/empty.gif"), "GIF"}, Case{closed, "GET"}}) {
    SCOPED_TRACE(c.url);
    // Emptied for each case, so the log checks below cannot be met by lines of an earlier failure.
    ClearLog();
    Watched w = NewLoader();
    w.loader->SetUrl(c.url);
    ASSERT_TRUE(WaitFor([&] { return w.Settled(); }));
    EXPECT_EQ(*w.failed, 1);
    EXPECT_FALSE(w.loader->hasContent());
    EXPECT_TRUE(LogContains(c.url)) << "the failure names the URL";
    EXPECT_TRUE(LogContains(c.cause));
    EXPECT_EQ(WebTextureCache::Inst()->Get(c.url), nullptr) << "failures are not cached";
  }

  // A dripping server fails at the request's time limit; a picture over the web budget fails on
  // its header.
  WebTextureCache::Inst()->SetTimeoutSeconds(1);
  // 3000 x 2000 is 6,000,000 pixels, above the limit of 4,194,304, although the file itself is
  // tiny.
  for (const Case& c :
       {Case{Url("/drip.png"), "Timeout"},
        Case{Url("/declares-big.png"), "image size 3000x2000 is over the budget of 4194304 pixels"}}) {
    SCOPED_TRACE(c.url);
    ClearLog();
    Watched w = NewLoader();
    w.loader->SetUrl(c.url);
    ASSERT_TRUE(WaitFor([&] { return w.Settled(); }));
    EXPECT_EQ(*w.failed, 1);
    EXPECT_TRUE(LogContains("Web image not shown: ")) << (LogLines().empty() ? "" : LogLines().back().text);
    EXPECT_TRUE(LogContains(c.url));
    EXPECT_TRUE(LogContains(c.cause)) << (LogLines().empty() ? "" : LogLines().back().text);
  }

  Watched again = NewLoader();
  again.loader->SetUrl(Url("/missing.png"));
  ASSERT_TRUE(WaitFor([&] { return again.Settled(); }));
  // One request came from the first loop and one from this loader.
  EXPECT_EQ(Requests("/missing.png"), 2) << "a failed picture is asked for again";
}

TEST_F(TexturesTest, ResultsThatArriveAfterTheUrlChangedOrTheLoaderWentAreDropped) {
  CacheImage("logo.png", 4, 7);
  Watched changed = NewLoader();
  Watched disposed = NewLoader();
  // The server holds this answer back for 300 ms, so both loaders are changed or disposed before
  // it can arrive.
  changed.loader->SetUrl(Url("/slow.png"));
  disposed.loader->SetUrl(Url("/slow.png"));
  changed.loader->SetUrl("logo.png");
  disposed.loader->Dispose();
  // This one completion is the cached logo, shown inside SetUrl.
  ASSERT_EQ(*changed.loaded, 1);
  // The fetch still finishes and fills the cache though neither loader wants the picture any more.
  // Only from this point on could a late result reach them.
  ASSERT_TRUE(WaitFor([&] { return WebTextureCache::Inst()->Get(Url("/slow.png")) != nullptr; }));
  // Extra frames in which a wrongly delivered result would show up in the counters.
  Step(3);
  EXPECT_EQ(*changed.loaded, 1) << "the slow picture is not shown over the newer one";
  EXPECT_EQ(changed.loader->texture()->width, 4);
  EXPECT_EQ(changed.loader->url(), "logo.png");
  EXPECT_EQ(*disposed.loaded + *disposed.failed, 0);
}

TEST_F(TexturesTest, SetGLoaderTextureLoadsImagesPicturesIntoLoadersAndIcons) {
  Write("Images/coin.png", res_test::PngBytes(3, 3));
  Write("Images/gem.jpg.png", res_test::PngBytes(2, 2));
  auto button = std::dynamic_pointer_cast<eng::ui::UIComponent>(UIPackage::CreateObject("TzPkg", "BtnIcon"));
  auto* icon = button->GetChild<UILoader>("icon");
  ASSERT_NE(icon, nullptr);

  UiLoaderUtils::SetGLoaderTexture(button.get(), "coin");
  // The URL stays empty while the file loads, so the loader is not pointed at a texture that is
  // not cached yet.
  EXPECT_EQ(icon->url(), "") << "set once the picture is loaded";
  ASSERT_TRUE(WaitFor([&] { return !icon->url().empty(); }));
  EXPECT_EQ(icon->url(), "coin.png") << "a name without extension means a .png of Images/";
  ASSERT_NE(icon->texture(), nullptr);
  EXPECT_EQ(icon->texture()->width, 3);

  // Cached now: a label's icon and a bare loader get it at once.
  auto label = std::dynamic_pointer_cast<eng::ui::UIComponent>(UIPackage::CreateObject("TzPkg", "LblIcon"));
  Watched bare = NewLoader();
  // The casts give both list entries the same pointer type. FindLoader has to find the label's
  // "icon" child in one case and accept the loader itself in the other.
  for (eng::ui::UIObject* target :
       {static_cast<eng::ui::UIObject*>(label.get()), static_cast<eng::ui::UIObject*>(bare.loader.get())}) {
    UiLoaderUtils::SetGLoaderTexture(target, "coin.png");
    EXPECT_EQ(UiLoaderUtils::FindLoader(target)->url(), "coin.png");
    EXPECT_TRUE(UiLoaderUtils::FindLoader(target)->hasContent());
  }

  UiLoaderUtils::SetGLoaderTexture(button.get(), "");
  EXPECT_EQ(icon->url(), "");
  EXPECT_FALSE(icon->hasContent()) << "an empty name clears the picture";

  // A missing file leaves the loader empty.
  UiLoaderUtils::SetGLoaderTexture(button.get(), "nothing");
  // Frames in which the missing file's load can fail; the URL must still be empty afterwards.
  Step(5);
  EXPECT_EQ(icon->url(), "");

  // Objects without a loader are left alone.
  for (const char* item : {"ComNoIcon", "ComGraphIcon"}) {
    auto com = UIPackage::CreateObject("TzPkg", item);
    EXPECT_EQ(UiLoaderUtils::FindLoader(com.get()), nullptr) << item;
    // The coin is cached by now, so a loader found by mistake would be filled at once. The call
    // has to return without touching the object.
    UiLoaderUtils::SetGLoaderTexture(com.get(), "coin");
    com->Dispose();
  }
  // A null target is accepted and ignored.
  UiLoaderUtils::SetGLoaderTexture(nullptr, "coin");
  button->Dispose();
  label->Dispose();
}

TEST_F(TexturesTest, SetGLoaderTextureKeepsOnlyTheNewestRequest) {
  Write("Images/coin.png", res_test::PngBytes(3, 3));
  Write("Images/gem.png", res_test::PngBytes(2, 2));
  Write("Images/star.png", res_test::PngBytes(4, 4));
  Watched a = NewLoader();
  UiLoaderUtils::SetGLoaderTexture(a.loader.get(), "coin");
  // Both files are loaded, but only the newest request may set the loader, whichever load ends
  // last.
  UiLoaderUtils::SetGLoaderTexture(a.loader.get(), "gem");  // before coin arrived
  Watched b = NewLoader();
  UiLoaderUtils::SetGLoaderTexture(b.loader.get(), "star");
  b.loader->SetUrl("ui://TzPkg/img_star");  // set directly meanwhile
  // Waits for all three textures, including the outdated ones, so that each load that could
  // overwrite a loader has ended before the checks.
  ASSERT_TRUE(WaitFor([&] {
    return ResManager::Inst()->GetTexture("coin.png", ResLoadType::Texture) != nullptr &&
           ResManager::Inst()->GetTexture("gem.png", ResLoadType::Texture) != nullptr &&
           ResManager::Inst()->GetTexture("star.png", ResLoadType::Texture) != nullptr;
  }));
  Step(3);
  EXPECT_EQ(a.loader->url(), "gem.png");
  // The sizes tell the pictures apart: gem is 2 wide, coin 3 and star 4.
  EXPECT_EQ(a.loader->texture()->width, 2);
  // A URL set directly also outdates a pending request, so the arriving star.png must not replace
  // it.
  EXPECT_EQ(b.loader->url(), "ui://TzPkg/img_star");
}

}  // namespace
