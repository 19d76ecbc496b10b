#pragma once

// How a conversion run ended, as its progress record tells the window and the command line.
enum class ConversionOutcome {
    Running,    // not finished yet
    Succeeded,  // the encoder exited 0 and the output file is readable
    Failed,     // the encoder could not start, failed, crashed, or left no readable output
    Stopped,    // the run ended after a stop request
};
