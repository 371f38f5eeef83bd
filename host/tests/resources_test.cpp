// The executable's resources, read back from this test program, which links the same resource object.
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace tw::host {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Resource looks only under this language, so a resource compiled under any other language comes
// back as an empty string.
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// What an .ico file's directory and an icon group resource say alike about each image.
struct IconImageInfo {
    BYTE width; // 0 stands for 256
    BYTE height;
    BYTE colour_count;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
};
// Packing to 2 leaves no padding, so these are 12, 14 and 16 bytes as on disk, which the memcpy
// calls and the 6 + i * sizeof offsets depend on.
struct IconGroupEntry { // GRPICONDIRENTRY: the image is resource id
    IconImageInfo info;
    WORD id;
};
struct IconFileEntry { // ICONDIRENTRY: the image is at offset in the file
    IconImageInfo info;
    DWORD offset;
};
#pragma pack(pop)

// Returns the raw bytes of a resource in this program's own module, or an empty string when none
// is found.
std::string Resource(LPCWSTR type, LPCWSTR name) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceExW(self, type, name, kUsEnglish);
    if (found == nullptr) {
        return {};
    }
    const auto* data = static_cast<const char*>(LockResource(LoadResource(self, found)));
    return std::string(data, SizeofResource(self, found));
}

// (size, bits) of an image.
using ImageKind = std::pair<int, int>;
// 256 px only in 32 bits; 48, 32 and 16 px each in 4, 8 and 32 bits.
const std::vector<ImageKind> kExpectedImages = {{256, 32}, {48, 4},  {48, 8}, {48, 32}, {32, 4},
                                                {32, 8},   {32, 32}, {16, 4}, {16, 8},  {16, 32}};

bool IsPng(const std::string& image) {
    return image.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

// The image's own header agrees with its directory entry: PNG for 256, a bitmap of that size and
// depth (its height counting the AND mask too) for the others.
void ExpectImageMatches(const std::string& image, int size, int bits) {
    SCOPED_TRACE(std::to_string(size) + " px at " + std::to_string(bits) + " bits");
    // The 256 px image is stored as PNG, so only its signature is checked.
    if (size == 256) {
        EXPECT_TRUE(IsPng(image));
        return;
    }
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, image.data(), sizeof(header));
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biWidth, size);
    // The height is doubled because the colour rows are followed by as many one-bit AND mask rows.
    EXPECT_EQ(header.biHeight, 2 * size);
    EXPECT_EQ(header.biBitCount, bits);
    // Up to 8 bits there is a palette of 2^bits four-byte entries, which is 64 bytes at 4 bits.
    const size_t palette = bits <= 8 ? (size_t{1} << bits) * 4 : 0;
    // Rows pad to whole 32-bit words: 32 px at 4 bits is 128 bits, 4 words, 16 bytes, and its mask
    // row is 4 bytes.
    const size_t colour_row = ((size * bits + 31) / 32) * 4;
    const size_t mask_row = ((size + 31) / 32) * 4;
    // For 32 px at 4 bits that is 40 + 64 + 32 * (16 + 4) = 744 bytes exactly.
    EXPECT_EQ(image.size(), sizeof(header) + palette + size * (colour_row + mask_row));
}

TEST(ExecutableResources, IconGroup101HoldsTheTenImages) {
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
    ASSERT_GE(group.size(), 6u);
    WORD header[3];
    std::memcpy(header, group.data(), sizeof(header));
    EXPECT_EQ(header[1], 1); // icons, not cursors
    ASSERT_EQ(header[2], 10);
    // With 14-byte entries the group is exactly 6 + 140 = 146 bytes, so every memcpy below stays
    // inside it.
    ASSERT_EQ(group.size(), 6 + 10 * sizeof(IconGroupEntry));

    std::vector<ImageKind> kinds;
    for (int i = 0; i < 10; ++i) {
        IconGroupEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof(entry), sizeof(entry));
        const IconImageInfo& info = entry.info;
        const int size = info.width == 0 ? 256 : info.width;
        kinds.emplace_back(size, info.bit_count);
        EXPECT_EQ(info.height, info.width);
        // 256 colours do not fit in the byte, so only 4-bit entries state 16 and the rest hold 0.
        EXPECT_EQ(info.colour_count, info.bit_count == 4 ? 16 : 0);
        const std::string image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
        EXPECT_EQ(image.size(), info.bytes);
        ExpectImageMatches(image, size, info.bit_count);
    }
    // Order is free, but each kind must appear exactly once.
    EXPECT_THAT(kinds, UnorderedElementsAreArray(kExpectedImages));

    // Windows itself can make icons of it at each size.
    for (int size : {16, 32, 48, 256}) {
        // LoadImageW picks the image of group 101 that suits each requested size.
        HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(ExecutableResources, TheTrayAssetIsTheSameIcon) {
    std::ifstream in(TW_ICON_ASSET, std::ios::binary);
    ASSERT_TRUE(in) << TW_ICON_ASSET;
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 6u);
    WORD header[3];
    std::memcpy(header, file.data(), sizeof(header));
    ASSERT_EQ(header[2], 10);

    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
    ASSERT_EQ(group.size(), 6 + 10 * sizeof(IconGroupEntry));
    // Entries are matched by index, so the .ico file and the group must list the ten images in the
    // same order.
    for (int i = 0; i < 10; ++i) {
        IconFileEntry from_file{};
        IconGroupEntry from_group{};
        std::memcpy(&from_file, file.data() + 6 + i * sizeof(from_file), sizeof(from_file));
        std::memcpy(&from_group, group.data() + 6 + i * sizeof(from_group), sizeof(from_group));
        ASSERT_LE(size_t{from_file.offset} + from_file.info.bytes, file.size());
        EXPECT_EQ(file.substr(from_file.offset, from_file.info.bytes),
                  Resource(RT_ICON, MAKEINTRESOURCEW(from_group.id)))
            << "image " << i;
    }
}

// Reads one value from the string table keyed by language 0409 and code page 04e4 (1252) and
// copies it; an absent or empty value comes back as "<missing>".
std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904e4\\" + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    return static_cast<const wchar_t*>(value);
}

TEST(ExecutableResources, VersionBlock) {
    // The version resource must exist under US English before the block is read back.
    ASSERT_FALSE(Resource(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)).empty()) << "in US English";
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    // No flag that the mask marks valid may be set, such as debug or prerelease.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.0.0+1");
    EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.0.0+1");
    EXPECT_EQ(VersionString(block, L"FileDescription"), L"tidewinkdesk");
    EXPECT_EQ(VersionString(block, L"InternalName"), L"tidewinkdesk");
    EXPECT_EQ(VersionString(block, L"ProductName"), L"tidewinkdesk");
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"tidewinkdesk.exe");
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"Tidewink");
    EXPECT_EQ(VersionString(block, L"LegalCopyright"), L"\u00a9 2026 Tidewink");

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // A single language and code page pair of two WORDs, the same pair the string table key names.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);
}

TEST(ExecutableResources, ManifestAsksForInvokerRightsAndPerMonitorDpi) {
    // These are substring checks, so the manifest's layout around these attributes does not
    // matter; id 1 is the manifest Windows reads for an executable.
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_THAT(manifest, HasSubstr("level=\"asInvoker\" uiAccess=\"false\""));
    EXPECT_THAT(manifest, HasSubstr(">PerMonitorV2</dpiAwareness>"));
    EXPECT_THAT(manifest, HasSubstr(">true/pm</dpiAware>"));
    EXPECT_THAT(manifest, HasSubstr("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"));
}

} // namespace
} // namespace tw::host
