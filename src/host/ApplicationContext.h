#pragma once

#include "host/HostConfig.h"

namespace quolm::host {

// The configuration and the embedded UI assets the Host runs with. Building
// it is the first step of start-up; when it fails the process cannot run.
class ApplicationContext {
public:
    // Raises a Failure with a readable reason when the configuration is
    // unusable or the embedded UI assets are missing.
    static ApplicationContext build(HostConfig config);

    const HostConfig &config() const { return m_config; }

    // The resource every build embeds; its absence means a broken build.
    static const QString requiredAsset;

private:
    explicit ApplicationContext(HostConfig config)
        : m_config(std::move(config)) {}

    HostConfig m_config;
};

} // namespace quolm::host
