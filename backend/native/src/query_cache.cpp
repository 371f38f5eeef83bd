/*
 * Keeps each query's last result on disk, one JSON file per user and structured query, so that a
 * listener can show something before its first network read. The file name is a hash of the user
 * id and the query text. The file itself repeats the user id, the query and a format version, and
 * load checks all three before it uses the documents. A file that fails to parse or has the wrong
 * version is logged and removed, while a file whose user or query differs is left alone. save
 * creates the state folder and its cache subfolder before writing, and only logs a failure.
 */
#include "tw/backend/native/query_cache.h"

#include "tw/backend/native/private_files.h"
#include "tw/backend/value_json.h"

#include <cstdint>
#include <cstdio>
#include <iostream>

namespace tw::backend::native {

namespace {

using nlohmann::json;
constexpr int formatVersion = 1;

// FNV-1a: file names only need to spread; the file's own content says whose result it is.
std::string nameFor(const std::string& key) {
    // The hash runs over each byte as an unsigned value, so the name does not depend on whether
    // char is signed.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits hold all 64 bits, and the seventeenth byte is the terminator: a hash of
    // 255 prints as 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + ".json";
}

// The newline keeps the user id apart from the query text. dump() gives the same text for equal
// JSON because nlohmann's default objects keep their keys sorted.
std::string keyOf(const std::string& uid, const json& structuredQuery) {
    return uid + "\n" + structuredQuery.dump();
}

} // namespace

QueryCache::QueryCache(std::filesystem::path stateFolder)
    : stateFolder_(std::move(stateFolder)), folder_(stateFolder_ / "cache") {}

std::filesystem::path QueryCache::fileFor(const std::string& uid, const json& structuredQuery) const {
    return folder_ / nameFor(keyOf(uid, structuredQuery));
}

std::optional<std::vector<StoredDocument>> QueryCache::load(const std::string& uid,
                                                            const json& structuredQuery) const {
    const std::filesystem::path file = fileFor(uid, structuredQuery);
    std::string reason;
    try {
        const std::optional<std::string> content = files::readFile(file);
        if (!content)
            return std::nullopt;
        // With exceptions off, bad text parses to a discarded value, which is_object() rejects, so
        // it lands in the first branch rather than in the catch.
        const json stored = json::parse(*content, nullptr, false);
        if (!stored.is_object() || stored.value("version", 0) != formatVersion) {
            reason = "it is not a cached result";
        } else if (stored.value("uid", json()) != json(uid) ||
                   stored.value("query", json()) != structuredQuery) {
            // Another user's or another query's file under the same name: never shown, and left
            // for its owner.
            return std::nullopt;
        } else {
            // at() and get() throw on a missing member or a wrong type, and the catch below then
            // treats the file as damaged.
            const json& list = stored.at("documents");
            std::vector<StoredDocument> documents;
            documents.reserve(list.size());
            for (const json& entry : list)
                documents.push_back(StoredDocument{decodeDocument(entry.at("document")),
                                                   entry.at("updateTime").get<std::string>()});
            return documents;
        }
    } catch (const std::exception&) {
        reason = "it is damaged";
    }
    // Only the two paths that set reason reach this point; every other path has returned.
    std::cerr << "tidewink backend: dropped the cached result " << file.string() << ": " << reason << ".\n";
    files::removeFile(file);
    return std::nullopt;
}

void QueryCache::save(const std::string& uid, const json& structuredQuery,
                      const std::vector<StoredDocument>& documents) const {
    json list = json::array();
    for (const StoredDocument& stored : documents)
        list.push_back(
            json{{"document", encodeDocument(stored.document)}, {"updateTime", stored.updateTime}});
    const json content = {
        {"version", formatVersion}, {"uid", uid}, {"query", structuredQuery}, {"documents", std::move(list)}};
    try {
        files::ensurePrivateDirectory(stateFolder_);
        files::ensurePrivateDirectory(folder_);
        // A failure here is logged and swallowed, so the caller's result is still published.
        files::writePrivateFile(fileFor(uid, structuredQuery), content.dump());
    } catch (const std::exception& error) {
        std::cerr << "tidewink backend: could not cache a result: " << error.what() << "\n";
    }
}

} // namespace tw::backend::native
