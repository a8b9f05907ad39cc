#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Debian's nginx on 127.0.0.1 with a free port, serving a folder, started and stopped by a
// test. Its configuration and logs live in a folder of their own. Lines given for the
// "http" block and for the server's "location /" shape the server's behaviour (limits,
// latency through the echo module).
class TNginxServer {
public:
    struct TConfig {
        std::string root;           // the served folder
        std::string httpLines;      // inside "http { }"
        std::string serverLines;    // inside "server { }"
        std::string locationLines;  // inside "location / { }"
        std::string listenOptions;  // after the address, e.g. "ssl http2"
        std::string logFormat = "$status $connection";  // one access-log line per request
        bool https = false;         // Url() gives https addresses

        static TConfig Serving(std::string root, std::string httpLines = "",
                               std::string serverLines = "", std::string locationLines = "")
        {
            TConfig config;
            config.root = std::move(root);
            config.httpLines = std::move(httpLines);
            config.serverLines = std::move(serverLines);
            config.locationLines = std::move(locationLines);
            return config;
        }
    };

    // Throws std::runtime_error when nginx is missing or does not start.
    explicit TNginxServer(const TConfig& config);
    ~TNginxServer();
    TNginxServer(const TNginxServer&) = delete;
    TNginxServer& operator=(const TNginxServer&) = delete;

    static bool Installed();

    int Port() const { return port_; }
    std::string Url(const std::string& target) const;
    // Lines of the access log ("status connection-number" each), read now.
    std::string AccessLog() const;
    // The access log once it holds at least lines lines (nginx writes a request's line once
    // it is done, maybe after the client has it), or as it is after five seconds.
    std::string AccessLogOf(size_t lines) const;
    std::string ErrorLog() const;

private:
    bool Launch(const TConfig& config);
    void Stop();

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool https_ = false;
};

// The most requests served at one time, from an access log whose lines begin
// "$msec $request_time": each request from its start to its end.
int MostRequestsAtOnce(const std::string& log);

// Serves the picture as it is after a delay, for echo_sleep-based latency.
std::string DelayedFileLines(int milliseconds);
