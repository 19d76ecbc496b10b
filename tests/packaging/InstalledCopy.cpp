#include "InstalledCopy.h"

#include "Shell.h"

InstalledCopy::InstalledCopy() {
    const ShellRun run = RunShell("cmake --install " + Quoted(MORVANE_BUILD_DIR) + " --prefix " +
                                  Quoted(m_prefix.Str()));
    m_status = run.status;
    m_log = run.output;
}
