#pragma once
// An Application over the program's own resources, for the window tests. The test owns
// the resource table and the clock, trace and desktop, and keeps them past the
// Application (declare them before it, so it goes first). A load that fails is told with
// the loader's own text; the Application is made either way, so a fixture may make it in
// its constructor and assert on the load in SetUp.

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "framework/application.h"
#include "framework/resources.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/trace.h"
#include "ui/program_resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qrv::ui::testing {

/// What a test's Application runs on: the test's clock, trace and desktop, the interface
/// language (its resources' language number follows from it) and the tray's use.
struct AppWorld {
  platform::Clock& clock;
  platform::Trace& trace;
  platform::Desktop& desktop;
  common::Language language = common::Language::English;
  bool useSystemTray = false;
};

/// Adds the program's resources to `table`; a failure carries the loader's error text.
inline ::testing::AssertionResult addProgramResources(framework::ResourceTable& table) {
  std::string error;
  if (loadProgramResources(table, &error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program's resources do not load: " << error;
}

/// Adds the program's resources to `resources`, then makes `app` over `world` and them
/// (replacing any Application `app` held). Returns how the load went.
inline ::testing::AssertionResult makeProgramApplication(const AppWorld& world, framework::ResourceTable& resources,
                                                         std::unique_ptr<framework::Application>& app) {
  ::testing::AssertionResult loaded = addProgramResources(resources);
  app = std::make_unique<framework::Application>(framework::ApplicationOptions{
      .clock = &world.clock,
      .trace = &world.trace,
      .desktop = &world.desktop,
      .resources = &resources,
      .language = common::resourceLanguage(world.language),
      .useSystemTray = world.useSystemTray,
  });
  return loaded;
}

}  // namespace qrv::ui::testing
