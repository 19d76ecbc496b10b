/*
 * Builds the encoder's times by reading the settings files once, the usual ones or one given file.
 */
#include "encoder/EncoderSettings.h"

#include "mvutil/CSettingsFiles.h"

EncoderSettings::EncoderSettings() : m_times(RunSettings::Read(CSettingsFiles())) {}

EncoderSettings::EncoderSettings(const std::string& configFile)
    : m_times(RunSettings::Read(CSettingsFiles({configFile}))) {}
