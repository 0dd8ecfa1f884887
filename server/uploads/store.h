#pragma once

#include "http/router.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {
struct Services;
}

namespace nimbrel::uploads {

inline constexpr std::string_view url_prefix = "/uploads/";

// The image formats accepted as pictures, recognised by their first bytes.
enum class ImageType { png, jpeg, gif, webp };

std::optional<ImageType> sniff_image(std::string_view bytes);
// The image type a file name promises by its extension (case ignored).
std::optional<ImageType> image_type_of_name(std::string_view filename);
std::string_view extension_of(ImageType type);  // "png", "jpg", "gif", "webp"

// The Content-Type served for a stored name, by its extension.
std::string_view content_type_of(std::string_view stored_name);

// Files clients uploaded, in <data-dir>/uploads under names the server chose.
// Thread-safe (every call works on whole files).
class Store {
public:
    explicit Store(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // Writes the bytes under a new random name with that extension; returns
    // the name.
    std::string save(std::string_view bytes, std::string_view extension);
    // The file of a stored name; nothing for names that cannot be ours
    // (separators, dot segments, hidden files) or that do not exist.
    std::optional<std::filesystem::path> find(std::string_view name) const;
    // Removes the file behind an "/uploads/NAME" path; false when there is none.
    bool remove_url(std::string_view url);

    static std::string url_of(std::string_view name) { return std::string(url_prefix) + std::string(name); }

private:
    std::filesystem::path folder_;
};

// GET /uploads/:name, with the Content-Type of the name and nosniff.
void register_routes(http::Router& router, Services& services);

}  // namespace nimbrel::uploads
