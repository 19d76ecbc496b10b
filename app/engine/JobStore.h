#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"

// Where a batch keeps its unfinished jobs for the next start. Several batches (windows) may
// keep theirs in one store at once: each replaces only the lines it wrote itself, under the
// store's lock, so no batch's jobs replace another's.
class JobStore {
public:
    virtual ~JobStore() = default;

    // The jobs not done or failed, a line each (tabs, line ends and backslashes escaped).
    static std::string Encode(const std::vector<ConversionJob>& jobs);
    // The jobs of Encode's lines, waiting; lines Encode did not write are passed over.
    static std::vector<ConversionJob> Decode(const std::string& text);

    // Every batch's kept jobs.
    std::vector<ConversionJob> Load() const { return Decode(Read()); }
    // The lines this batch kept last (`before`, as Encode gave them) make way for its lines now.
    void Keep(const std::string& before, const std::string& after);

protected:
    virtual std::string Read() const = 0;
    // Reads and writes the whole text with no other write between.
    virtual void Update(const std::function<std::string(const std::string&)>& change) = 0;
};
