#include "shell/SettingsStore.h"

#include <QSettings>
#include <memory>

#include "shell/DescribedError.h"
#include "shell/SharedUtilities.h"

namespace {

constexpr const char* kOrganisation = "Tallowick";
constexpr const char* kGroup = "Quillmarsh";

struct KeyInfo {
    Setting key;
    const char* name;
    const char* defaultValue;  // nullptr: computed when needed
};

// Every setting of the program, with the value an absent key stands for.
constexpr KeyInfo kKeys[] = {
    {Setting::Extension, "Extension", "xl*"},
    {Setting::LastFolder, "LastFolder", ""},
    {Setting::LastFolderDot, "LastFolderDot", ""},
    {Setting::OutputFolder, "Output Folder", nullptr},  // the desktop folder
    {Setting::Snapshot, "Snapshot", ""},
    {Setting::Engine, "Engine", "auto"},
    {Setting::KeepFormats, "KeepFormats", "false"},
};

const KeyInfo& info(Setting key) {
    for (const KeyInfo& k : kKeys) {
        if (k.key == key) {
            return k;
        }
    }
    throw DescribedError(QStringLiteral("Unknown setting %1.").arg(static_cast<int>(key)));
}

// A fresh view of the file for each operation, so that a value another copy of the program
// wrote meanwhile is seen.
std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QLatin1String(kOrganisation));
}

QString qualifiedName(Setting key) {
    return QLatin1String(kGroup) + u'/' + SettingsStore::keyName(key);
}

}  // namespace

QString SettingsStore::keyName(Setting key) { return QLatin1String(info(key).name); }

QString SettingsStore::defaultValue(Setting key) {
    const KeyInfo& k = info(key);
    return k.defaultValue ? QString::fromLatin1(k.defaultValue) : GetDesktopFolder();
}

QString SettingsStore::read(Setting key) const {
    const auto store = openStore();
    const QString name = qualifiedName(key);
    // The default is only worked out for an absent key: the desktop lookup may fail.
    return store->contains(name) ? store->value(name).toString() : defaultValue(key);
}

QString SettingsStore::read(Setting key, const QString& defaultValue) const {
    return openStore()->value(qualifiedName(key), defaultValue).toString();
}

void SettingsStore::write(Setting key, const QString& value) {
    const auto store = openStore();
    store->setValue(qualifiedName(key), value);
    store->sync();
    if (store->status() != QSettings::NoError) {
        throw DescribedError(QStringLiteral("The setting \"%1\" could not be saved in %2.")
                                 .arg(keyName(key), store->fileName()));
    }
}

bool SettingsStore::contains(Setting key) const {
    return openStore()->contains(qualifiedName(key));
}

QString SettingsStore::fileName() const { return openStore()->fileName(); }
