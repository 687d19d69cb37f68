#pragma once
// Writes one of the program's windows as a person sees it (title bar, content, scroll indicator)
// in light and dark, as "<name>-light.png" and "<name>-dark.png" in the test images' "windows"
// folder. Only for test programs that name SLIVERINE_TEST_IMAGE_DIR.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/graphics/BitmapContext.hpp"

namespace testsupport {

inline void writeWindowImages(platform::Window& window, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(SLIVERINE_TEST_IMAGE_DIR) / "windows";
    fs::create_directories(dir);
    auto& application = platform::Application::shared();
    for (const auto appearance : {platform::AppearanceSetting::light, platform::AppearanceSetting::dark}) {
        application.setAppearance(appearance);
        const auto look = application.look();
        platform::BitmapContext g(window.frame().size, 1, look);
        g.clearTo(look.color(platform::SystemColor::windowBackground));
        window.render(g, platform::Rect({0, 0}, window.frame().size));
        const char* suffix = appearance == platform::AppearanceSetting::light ? "-light.png" : "-dark.png";
        ASSERT_TRUE(g.writePng(dir / (name + suffix))) << name;
    }
    application.setAppearance(platform::AppearanceSetting::system);
}

}  // namespace testsupport
