/*
 * Sends queries to the document store over REST and turns the answers into documents or a count,
 * adding an estimate of billed reads to billedReads_ as it goes. call() is the shared path: it
 * attaches the current id token, retries once with a renewed token after an unauthenticated
 * answer, and rejects answers that are not a JSON list or that carry an error in any element.
 * runQuery() and count() then read that list; decoding failures become transient errors like any
 * garbled answer.
 */
#include "tw/backend/native/document_store_client.h"

#include "tw/backend/native/backend_error.h"
#include "tw/backend/native/rest.h"
#include "tw/backend/value_json.h"
#include "tw/errors.h"

namespace tw::backend::native {

namespace {

using nlohmann::json;
using Severity = BackendError::Severity;
constexpr auto storeService = BackendError::Service::Firestore;

BackendError malformed(const std::string& what) {
    // Transient: a cut or garbled answer is retried like a lost connection.
    return BackendError(storeService, "internal", "The document store's answer is not understood: " + what,
                        Severity::Transient, 200);
}

// An element of an answer that carries an error turns the whole answer into that error, so a
// result cut short is never taken for a shorter one.
void throwIfError(const json& element) {
    if (element.is_object() && element.contains("error"))
        throw errorFromResponse(storeService, 200, json::array({element}).dump());
}

} // namespace

DocumentStoreClient::DocumentStoreClient(Endpoints endpoints, ClientSettings settings,
                                         std::shared_ptr<AuthClient> auth)
    : endpoints_(std::move(endpoints)), settings_(std::move(settings)), auth_(std::move(auth)) {}

// Attempt 0 sends the current token and attempt 1 forces a renewal. A second unauthenticated
// answer is thrown, and with no token there is no retry, since a renewal cannot help.
json DocumentStoreClient::call(const char* method, const json& body) {
    const std::string url = endpoints_.documentsUrl + ":" + method;
    const std::string text = body.dump();
    for (int attempt = 0;; ++attempt) {
        const std::optional<std::string> token = auth_->idToken(attempt > 0);
        const tw::http::Response response = post(storeService, url, "application/json", text,
                                                 token ? &*token : nullptr, settings_.requestTimeout);
        if (response.status != 200) {
            BackendError error = errorFromResponse(storeService, response.status, response.body);
            if (error.severity() == Severity::Unauthenticated && attempt == 0 && token)
                continue;
            throw error;
        }
        json answer = json::parse(response.body, nullptr, false);
        if (answer.is_discarded())
            throw malformed("not JSON");
        // An object is an error only if it has "error"; any other object still fails the list
        // check below.
        if (answer.is_object())
            throwIfError(answer);
        if (!answer.is_array())
            throw malformed("not a list");
        for (const json& element : answer)
            throwIfError(element);
        return answer;
    }
}

// Elements without a "document" member are skipped. A query counts at least one billed read even
// when empty: 0 documents count 1, 25 count 25.
std::vector<StoredDocument> DocumentStoreClient::runQuery(const json& structuredQuery) {
    const json answer = call("runQuery", json{{"structuredQuery", structuredQuery}});
    std::vector<StoredDocument> documents;
    try {
        for (const json& element : answer) {
            auto document = element.find("document");
            if (document == element.end())
                continue;
            auto updateTime = document->find("updateTime");
            if (updateTime == document->end() || !updateTime->is_string())
                throw malformed("a document without its update time");
            documents.push_back(StoredDocument{decodeDocument(*document), updateTime->get<std::string>()});
        }
    } catch (const FormatError& error) {
        throw malformed(error.what());
    }
    billedReads_ += std::max<std::uint64_t>(1, documents.size());
    return documents;
}

// The count is billed as one read plus one for each further thousand: n of 0, 1 or 1000 counts 1
// read, and 1001 counts 2.
std::int64_t DocumentStoreClient::count(const json& structuredQuery, std::int64_t upTo) {
    const json body = {
        {"structuredAggregationQuery",
         {{"structuredQuery", structuredQuery},
          {"aggregations",
           json::array({json{{"alias", "n"}, {"count", {{"upTo", std::to_string(upTo)}}}}})}}}};
    const json answer = call("runAggregationQuery", body);
    // The first element that holds result.aggregateFields.n decides. A value that is not an
    // integer is malformed, and so is an answer where no element has it.
    for (const json& element : answer) {
        const json* value = nullptr;
        if (auto result = element.find("result"); result != element.end() && result->is_object())
            if (auto fields = result->find("aggregateFields"); fields != result->end() && fields->is_object())
                if (auto n = fields->find("n"); n != fields->end())
                    value = &*n;
        if (!value)
            continue;
        try {
            const Value decoded = decodeValue(*value);
            if (const std::int64_t* n = decoded.getIf<std::int64_t>()) {
                billedReads_ += 1 + static_cast<std::uint64_t>(std::max<std::int64_t>(0, *n - 1)) / 1000;
                return *n;
            }
        } catch (const FormatError& error) {
            throw malformed(error.what());
        }
        throw malformed("the count is not an integer");
    }
    throw malformed("no count in the answer");
}

} // namespace tw::backend::native
