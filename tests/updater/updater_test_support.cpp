/*
 * Provides the updater tests with scratch folders that are deleted with their contents, whole-file
 * byte reads and writes, and a fixed byte pattern. It also provides a signing key pair whose
 * public half is exported through an environment variable while a trusted instance lives, ZIP
 * archives built by a Python script, and a loopback HTTP server that answers each path with a
 * canned reply. In the server, a Factory creates one ReplyHandler per request, and both hold a
 * reference to the reply map owned by Impl. That map must therefore outlive the Poco server, which
 * the destructor stops first.
 */
#include "tests/updater/updater_test_support.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "updater/publisher_key.h"

namespace Lumoba::Testing {

// mkdtemp replaces the XXXXXX in place. On failure root_ stays empty, the destructor removes
// nothing, and operator/ then yields relative paths.
ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumoba-upd-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    if (!root_.empty()) {
        // Folders made read-only by a test must be removable again.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root_, ec);
    }
}

// Creates missing parent folders and replaces any existing file.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Byte i is (i·31 + 7 + seed) mod 256; with seed 0 this begins 7, 38, 69.
std::string PatternBytes(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + 7 + seed) & 0xFF);
    return bytes;
}

// Only a trusted key overwrites the variable with its Base64 public key and unsets it again on
// destruction. An untrusted key never touches the variable, so it can coexist with a trusted one.
TestPublisher::TestPublisher(Trust trust) : key_(Platform::SigningKey::Generate()), trust_(trust) {
    if (trust_ == kTrusted)
        ::setenv(Updater::kTestKeyVariable, Platform::EncodeBase64Text(key_.PublicKey()).c_str(),
                 1);
}

TestPublisher::~TestPublisher() {
    if (trust_ == kTrusted) ::unsetenv(Updater::kTestKeyVariable);
}

std::string TestPublisher::Sign(const std::filesystem::path& file) const {
    std::string error;
    return Platform::EncodeBase64Text(key_.SignFile(file, error).value_or(""));
}

// Writes the raw signature bytes, not Base64, to "<package>.sig".
void TestPublisher::SignBeside(const std::filesystem::path& package) const {
    std::string error;
    WriteBytes(package.string() + ".sig", key_.SignFile(package, error).value_or(""));
}

void TestPublisher::WritePrivateKey(const std::filesystem::path& pem) const {
    WriteBytes(pem, key_.PrivatePem());
}

bool MakeZip(const std::filesystem::path& out, const std::vector<std::string>& args) {
    std::string command =
        "python3 '" LUMOBA_SOURCE_DIR "/tests/updater/make_zip.py' '" + out.string() + "'";
    for (const auto& a : args) command += " '" + a + "'";
    // Succeeds only when the shell could run and the script exited normally with status 0.
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

class ReplyHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit ReplyHandler(const std::map<std::string, FixedReplyServer::Reply>& replies)
        : replies_(replies) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        // The path is looked up without its query string; an unknown path gets an empty 404.
        const std::string uri = request.getURI();
        const auto it = replies_.find(uri.substr(0, uri.find('?')));
        if (it == replies_.end()) {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(0);
            response.send();
            return;
        }
        const auto& reply = it->second;
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
        response.setContentType("application/octet-stream");
        if (reply.noLength) {
            response.setChunkedTransferEncoding(true);
        } else {
            // An announced length larger than the body, with keep-alive off, closes the connection
            // short. That is how /cut.zip produces a truncated download.
            response.setContentLength64(reply.announced ? reply.announced : reply.body.size());
            response.setKeepAlive(false);
        }
        response.send() << reply.body;
    }

  private:
    const std::map<std::string, FixedReplyServer::Reply>& replies_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Factory(const std::map<std::string, FixedReplyServer::Reply>& replies)
        : replies_(replies) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new ReplyHandler(replies_);
    }

  private:
    const std::map<std::string, FixedReplyServer::Reply>& replies_;
};

}  // namespace

struct FixedReplyServer::Impl {
    std::map<std::string, Reply> replies;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    int port = 0;
};

FixedReplyServer::FixedReplyServer(std::map<std::string, Reply> replies)
    : impl_(std::make_unique<Impl>()) {
    impl_->replies = std::move(replies);
    // Binding to port 0 lets the system choose a free loopback port, which is read back before the
    // server starts.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    impl_->port = socket.address().port();
    impl_->server = std::make_unique<Poco::Net::HTTPServer>(new Factory(impl_->replies), socket,
                                                            new Poco::Net::HTTPServerParams);
    impl_->server->start();
}

// Stops the server and its connections before Impl, and with it the reply map the handlers refer
// to, is destroyed.
FixedReplyServer::~FixedReplyServer() { impl_->server->stopAll(true); }

std::string FixedReplyServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace Lumoba::Testing
