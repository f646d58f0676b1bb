// The job-file token and the upload it grants, checked part by part as it
// arrives; the job file is hashed, never stored.

#include <openssl/evp.h>

#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "support/platform/pipeline_records.hpp"
#include "support/platform/pipelines.hpp"

namespace velquarin::testing {
namespace {

// The same purpose string goes to Issue in FileUploadToken and to Authorize in UploadFile, which
// ties the token to this upload.
constexpr const char* kJobFilePurpose = "job-file";
// The upload's Content-Type, spelled out: it is part of the wire contract.
constexpr const char* kUploadContentType = "multipart/form-data; boundary=\"2f0377ce-9343-4925-97e4-40b322de7e65\"";
// The job details of an upload are a grant's request text: small.
constexpr std::size_t kMaxDetails = 64 * 1024;

// Wraps an OpenSSL EVP context. Update feeds bytes in pieces as they arrive, and HexDigest
// finalizes once, writing two lower-case hex digits per byte, so 32 digest bytes give 64
// characters. The unique_ptr's deleter frees the context.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void Update(std::string_view data) { EVP_DigestUpdate(ctx_.get(), data.data(), data.size()); }
  std::string HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

// Copies the list under the lock and returns an empty one for an unknown id.
std::vector<PipelineService::Upload> PipelineService::Uploads(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = uploads_.find(id);
  return it == uploads_.end() ? std::vector<Upload>{} : it->second;
}

// The version text goes through AtVersion, so "latest" or "active" becomes a concrete number, and
// that number is embedded in the grant.
Reply PipelineService::FileUploadToken(const Call& call) {
  const std::string& id = call.params[0];
  const auto version = QueryValue(call.query, "version");
  if (!version) return BadRequest("version is required");
  Json number;
  {
    std::lock_guard lock(mutex_);
    Reply refusal;
    const auto at = AtVersion(id, *version, refusal);
    if (!at) return refusal;
    if (at->value("type", "") != kCustom) return BadRequest("pipeline " + id + " takes no job file");
    number = at->at("version");
  }
  // The grant is issued outside the lock, since only the resolved number is needed.
  return JsonReply(200, grants_.Issue(kJobFilePurpose, id, {{"version", number}}));
}

Reply PipelineService::UploadFile(const Call& call) {
  const std::string& id = call.params[0];
  // Authorize gives either a refusal or the grant's request text, and job_details must later equal
  // that text.
  auto authorized = grants_.Authorize(call, kJobFilePurpose, id, clock_());
  if (auto* refusal = std::get_if<Reply>(&authorized)) return *refusal;
  const std::string& grant = std::get<std::string>(authorized);
  if (call.request.header.Get("Content-Type") != kUploadContentType) {
    return BadRequest("unexpected Content-Type " + call.request.header.Get("Content-Type"));
  }
  if (!call.request.multipart) return BadRequest("expected a multipart body");

  std::vector<MultipartHeader> parts;
  std::string details;
  Sha256 hash;
  Upload upload;
  // The header callback records each part and stops the read as soon as a third part begins. The
  // content callback sends part one into details, capped at kMaxDetails, and every later byte to
  // the hash and the size count, so the file is never buffered.
  const bool read = call.request.multipart(
      [&parts](const MultipartHeader& header) {
        parts.push_back(header);
        return parts.size() <= 2;
      },
      [&](std::string_view content) {
        if (parts.size() == 1) {
          details.append(content);
          return details.size() <= kMaxDetails;
        }
        hash.Update(content);
        upload.size += content.size();
        return true;
      });
  if (!read || parts.size() != 2) return BadRequest("expected the two parts job_details and job_file");
  const MultipartHeader& first = parts[0];
  const MultipartHeader& second = parts[1];
  if (first.name != "job_details" || !first.filename.empty() || first.content_type != "application/json") {
    return BadRequest("the first part must be job_details, application/json");
  }
  // The comparison is byte for byte, so JSON with equal meaning but different spacing or key order
  // is refused.
  if (details != grant) return BadRequest("job details do not match the token");
  if (second.name != "job_file" || second.filename.empty() || second.content_type != "application/octet-stream") {
    return BadRequest("the second part must be job_file, a named application/octet-stream file");
  }
  upload.filename = second.filename;
  upload.sha256 = hash.HexDigest();

  // The version comes from the grant, not from the request, and is 0 when the grant lacks it.
  const auto request = ParseJson(grant);
  upload.version = request->value("version", std::int64_t{0});
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  auto& versions = versions_.at(id);
  // The grant's 1-based version must still index this pipeline's versions_.
  if (upload.version < 1 || static_cast<std::size_t>(upload.version) > versions.size()) {
    return BadRequest("the token's version is gone");
  }
  // The size is always recorded on the granted version. Only when that version is the latest is
  // the stored record updated as well, then rebuilt so job_file_size reappears in record order; it
  // was left out while it was 0.
  versions[static_cast<std::size_t>(upload.version - 1)]["job_file_size"] = upload.size;
  if (static_cast<std::size_t>(upload.version) == versions.size()) {
    (*found)["job_file_size"] = upload.size;
    *found = CanonicalPipeline(*found, clock_());
  }
  uploads_[id].push_back(upload);
  return EmptyReply(200);
}

}  // namespace velquarin::testing
