/*
 * Starts a program run for a dialog test and gives the test its open dialog, the arrows of the
 * spin buttons as screen points, and the pixels drawn. Open or OpenWith has to come first, because
 * it creates the run that the other helpers dereference. IniWith builds the settings text, so a
 * test states just the values it cares about.
 */
#pragma once
// What the dialog's tests share: a dialog opened on a file of their choosing, and where its
// arrows are.
#include "program_fixture.h"
#include "settings/config_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace dialog_testing {

using testing_program::ProgramOptions;
using testing_program::ProgramRun;

inline std::string IniWith(const std::string& amount, const std::string& speed,
                           const std::string& full = "no", const std::string& fps = "no",
                           const std::string& back = "no") {
    return "[data]\namount=" + amount + "\nspeed=" + speed + "\nfull=" + full + "\nfps=" + fps +
           "\nback=" + back + "\n";
}

class Dialog : public ::testing::Test {
protected:
    void Open(std::optional<std::string> iniFile = std::nullopt) {
        ProgramOptions options;
        options.iniFile = std::move(iniFile);
        OpenWith(options);
    }
    void OpenWith(const ProgramOptions& options) {
        run_ = std::make_unique<ProgramRun>(options);
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(config->Visible());
    }
    ProgramRun& run() { return *run_; }

    // Screen points of a spin button's arrows.
    port::Point UpArrow(const vcl::TSpinButton& spin) { return ArrowPoint(spin, 5); }
    port::Point DownArrow(const vcl::TSpinButton& spin) { return ArrowPoint(spin, 17); }
    // Here y counts from the top edge of the spin button: 5 falls on the upper arrow and 17 on the
    // lower one.
    port::Point ArrowPoint(const vcl::TSpinButton& spin, std::int32_t y) {
        const port::Rect b = spin.BoundsOnForm();
        return run().screenPoint(config->Handle(), {b.left + 10, b.top + y});
    }
    port::Colour PixelAt(std::int32_t x, std::int32_t y) { return run().surface(*config).at(x, y); }

    std::unique_ptr<ProgramRun> run_;
};

} // namespace dialog_testing
