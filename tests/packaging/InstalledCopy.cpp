/*
 * Installs the build into a fresh temp prefix, keeping the exit status and output.
 */
#include "InstalledCopy.h"

#include "support/Shell.h"

InstalledCopy::InstalledCopy() {
    const ShellRun run = RunShell("cmake --install " + ShellQuote(MORVANE_BUILD_DIR) +
                                  " --prefix " + ShellQuote(m_prefix.Str()));
    m_status = run.status;
    m_log = run.output;
}
