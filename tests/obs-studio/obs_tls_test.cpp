// The module's live chat over TLS inside libobs: the embedded runtime in
// OBS's process joins a real IRC server (ngircd on loopback) whose own
// certificate, made by openssl, the component's settings file trusts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <obs.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "obs-studio/headless/obs_session.h"
#include "obs-studio/headless/xvfb_display.h"
#include "tests/obs-studio/plugin_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A free loopback port, as the system hands one out.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(s);
    return port;
}

bool Accepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// ngircd listening for TLS only, with a certificate of its own, stopped by
// its process id.
class TlsIrcServer {
public:
    explicit TlsIrcServer(const fs::path& folder) : port(FreePort())
    {
        certificate = folder / "cert.pem";
        const fs::path key = folder / "key.pem";
        const std::string openssl =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" + key.string() +
            "' -out '" + certificate.string() + "' 2>/dev/null";
        if (std::system(openssl.c_str()) != 0) return;
        const fs::path config = folder / "ngircd.conf";
        std::ofstream(config)
            << "[Global]\nName = irc.test\nInfo = test\nListen = 127.0.0.1\nPorts = " << FreePort()
            << "\nMotdPhrase = test\n[Options]\nPAM = no\nIdent = no\nDNS = no\n[SSL]\nCertFile = "
            << certificate.string() << "\nKeyFile = " << key.string() << "\nPorts = " << port << "\n";
        const std::string configArgument = config.string();
        char* argv[] = {const_cast<char*>("/usr/sbin/ngircd"), const_cast<char*>("-n"),
                        const_cast<char*>("-f"), const_cast<char*>(configArgument.c_str()), nullptr};
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) pid = 0;
        for (int i = 0; pid != 0 && i < 200 && !Accepts(port); ++i) std::this_thread::sleep_for(20ms);
    }
    ~TlsIrcServer()
    {
        if (pid != 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    TlsIrcServer(const TlsIrcServer&) = delete;
    TlsIrcServer& operator=(const TlsIrcServer&) = delete;

    bool Running() const { return pid != 0 && Accepts(port); }

    int port;
    fs::path certificate;

private:
    pid_t pid = 0;
};

// Refused while nothing trusts the server's certificate; once the settings
// file names it, the next start of the component joins.
TEST(ObsModuleTls, RefusedWithoutTrustJoinedWithTheTrustedCertificate)
{
    obs_headless::XvfbDisplay display;
    ASSERT_TRUE(display.Running()) << "Xvfb did not start";
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    setenv("MONO_CRASH_NOFILE", "1", 0);
    obs_test::PluginFolder folder{{}};
    TlsIrcServer server(folder.Root());
    ASSERT_TRUE(server.Running()) << "ngircd did not start";

    // The component's own settings file, in configuration and data folders
    // of the test's own.
    const fs::path config = folder.Root() / "config";
    const fs::path settingsFile = config / "MirovanMusic" / "settings.json";
    fs::create_directories(config / "MirovanMusic");
    std::ofstream(settingsFile) << R"({"irc_nick": "obsbot"})";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.Root() / "share").c_str(), 1);

    obs_headless::ObsSession session(320, 180);
    ASSERT_TRUE(session.Started());
    std::string error;
    ASSERT_TRUE(session.LoadModule(folder.Library(), folder.Data().string(), &error)) << error;
    const auto logText = [&session] {
        std::string log;
        for (const std::string& line : session.LogLines()) log += line + "\n";
        return log;
    };
    {
        const std::string room = "ircs://127.0.0.1:" + std::to_string(server.port) + "/#tls";
        const OBSDataAutoRelease settings(obs_data_create());
        obs_data_set_string(settings, "room_id", room.c_str());
        const OBSSceneAutoRelease scene(obs_scene_create("scene"));
        const OBSSourceAutoRelease song(obs_source_create("mirovan_music_source", "song", settings, nullptr));
        ASSERT_NE(song.Get(), nullptr);
        obs_scene_add(scene, song);

        obs_set_output_source(0, obs_scene_get_source(scene));
        EXPECT_TRUE(session.WaitForLog("is not trusted", 30s)) << logText();
        obs_set_output_source(0, nullptr);
        EXPECT_TRUE(session.WaitForLog("Song requests stopped.", 30s)) << logText();
        EXPECT_EQ(logText().find("Chat: registered"), std::string::npos) << "no log-in without trust";

        std::ofstream(settingsFile) << R"({"irc_nick": "obsbot", "irc_trusted_certificate": ")"
                                    << server.certificate.string() << "\"}";
        const std::size_t from = session.LogSize();
        obs_set_output_source(0, obs_scene_get_source(scene));
        EXPECT_TRUE(session.WaitForLog("Chat: joined #tls.", 30s, from)) << logText();
        EXPECT_EQ(logText().find("type initializer"), std::string::npos) << logText();
        obs_set_output_source(0, nullptr);
    }
    session.Shutdown();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
