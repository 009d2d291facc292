#include "base/error_cause.h"

#include <utility>
#include <vector>

namespace npu::base {

ErrorReport with_cause(const ErrorReport& report, std::string cause) {
  const std::vector<std::string> chain = report.chain();  // outermost first
  if (chain.size() == 1) {
    return ErrorReport(std::move(cause), report.location()).context(chain[0]);
  }
  // Rebuilt from the innermost message up, the new cause just below the outermost.
  ErrorReport rebuilt = report.foreign() != nullptr
                            ? ErrorReport::from_foreign(report.foreign(), report.location())
                            : ErrorReport(chain.back(), report.location());
  for (std::size_t i = chain.size() - 1; i-- > 1;) rebuilt = std::move(rebuilt).context(chain[i]);
  return std::move(rebuilt).context(std::move(cause)).context(chain[0]);
}

}  // namespace npu::base
