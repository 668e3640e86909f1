/*
 * Turns one command line into a mining run and an exit status. Parsed options become a request,
 * the request an outcome, and the outcome printed rules; the first step that fails ends the run
 * with its message. Help and version are answered before a dataset is asked for or opened.
 */
#include "miner/cli/lodeminer.h"

#include <span>
#include <string>
#include <string_view>

#include "common/program.h"
#include "common/status.h"
#include "miner/cli/dialogue.h"
#include "miner/cli/options.h"

namespace ARL {

namespace {

constexpr std::string_view kProgram = "lodeminer";

int fail(const std::string& message) { return program_fail(kProgram, message); }

int run(const ARL::tagMinerOptions& options,
        const std::function<void(ARL::tagRunSettings&)>& adjust) {
  std::string dataset = options.dataset.value_or("");
  // options.dataset stays unset after the dialogue, and miner_write_outcome later takes that as
  // the sign that the dialogue ran.
  if (!options.dataset) {
    if (tagStatus asked = dialogue_ask_dataset(dialogue_stream(options.format), dataset); !asked.ok)
      return fail(asked.message);
  }
  ARL::tagRunRequest request = miner_request(options, dataset);
  if (adjust) adjust(request.settings);
  // Class-list warnings are printed as they arrive; miner_write_outcome starts past them, so they
  // are not printed twice.
  request.on_class_list_warning = [](const std::string& warning) {
    program_warn(kProgram, warning);
  };
  // The dataset is mined as it is read; the counts need its end, so they follow the whole run.
  ARL::tagRunOutcome outcome;
  if (tagStatus mined = ARL::run_mine(request, outcome); !mined.ok) return fail(mined.message);
  if (tagStatus written = miner_write_outcome(kProgram, options, dataset, outcome); !written.ok) {
    return fail(written.message);
  }
  return 0;
}

}  // namespace

int lodeminer_main(int argc, char** argv, const std::function<void(ARL::tagRunSettings&)>& adjust) {
  return program_main(kProgram, argc, argv, [&](std::span<const std::string_view> args) {
    ARL::tagMinerOptions options;
    if (tagStatus parsed = parse_miner_options(args, ARL::kForLodeminer, options); !parsed.ok) {
      return program_usage_error(kProgram, parsed.message);
    }
    if (options.help) return program_answer(kProgram, miner_usage());
    if (options.version) return program_answer(kProgram, "lodeminer " LODE_VERSION "\n");
    return run(options, adjust);
  });
}

}  // namespace ARL
