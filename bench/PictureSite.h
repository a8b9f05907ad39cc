#pragma once

#include "PictureSet.h"

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

// A keep-alive HTTP/1.1 site on 127.0.0.1 serving the benchmark pages and pictures from one
// epoll thread. Every answer leaves a fixed latency after its request arrived, so thousands
// of requests can wait at once without a thread each.
class TPictureSite {
public:
    TPictureSite(const TPictureSet& pictures, int pictureCount,
                 std::chrono::milliseconds latency);
    ~TPictureSite();
    TPictureSite(const TPictureSite&) = delete;
    TPictureSite& operator=(const TPictureSite&) = delete;

    // Serves pageText at path besides the pictures.
    void AddPage(const std::string& path, std::string pageText);
    void Start();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;

    long Requests() const { return requests_.load(); }
    long Connections() const { return connections_.load(); }
    void ResetCounts();

private:
    void Serve();

    const TPictureSet& pictures_;
    const int pictureCount_;
    const std::chrono::milliseconds latency_;
    std::map<std::string, std::string> pages_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> requests_{0};
    std::atomic<long> connections_{0};
    std::thread thread_;
};
