#pragma once
// Shared by the updater's tests: files and folders, ZIP archives made with the
// test script, and a small HTTP server with fixed replies.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_signature.h"

namespace Lumoba::Testing {

// A fresh private folder under the system's temporary folder, removed at the end.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

  private:
    std::filesystem::path root_;
};

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);
// n bytes of a fixed pattern.
std::string PatternBytes(std::size_t n, unsigned seed = 0);

// A publisher key pair made at test time. While it lives, its public key replaces
// the built-in one (LUMOBA_TEST_UPDATE_KEY, the test hook of updater/publisher_key.h)
// for this process and the programs it starts.
class TestPublisher {
  public:
    // A key the programs do not trust: signs, but leaves the variable alone.
    enum Trust { kTrusted, kUntrusted };
    explicit TestPublisher(Trust trust = kTrusted);
    ~TestPublisher();
    TestPublisher(const TestPublisher&) = delete;
    TestPublisher& operator=(const TestPublisher&) = delete;
    // The Base64 signature of the file, as the service offers it.
    std::string Sign(const std::filesystem::path& file) const;
    // The raw signature written to "<package>.sig", as the updater keeps it.
    void SignBeside(const std::filesystem::path& package) const;
    // The private key as a PEM file (for the reference service's --sign-key).
    void WritePrivateKey(const std::filesystem::path& pem) const;

  private:
    Platform::SigningKey key_;
    Trust trust_;
};

// Runs tests/updater/make_zip.py with `args` (see the script); true on success.
bool MakeZip(const std::filesystem::path& out, const std::vector<std::string>& args);

// A server on a free loopback port. Each path has a reply; a reply can announce more
// bytes than it sends (then the connection is closed: a truncated download) or
// announce no length at all.
class FixedReplyServer {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        std::size_t announced = 0;  // 0: the body's size
        bool noLength = false;      // chunked, no Content-Length
    };
    explicit FixedReplyServer(std::map<std::string, Reply> replies);
    ~FixedReplyServer();
    std::string Url(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Lumoba::Testing
