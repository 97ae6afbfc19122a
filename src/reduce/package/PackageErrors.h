#pragma once

#include "reduce/SpreadsheetAutomation.h"

namespace package {

// The package is not one this engine takes (not a zip, encrypted, strict namespaces, a
// structure it does not know), although another engine may well read it.
class PackageNotTaken : public WorkbookNotTaken {
  public:
    using WorkbookNotTaken::WorkbookNotTaken;
};

// The package is damaged or hostile: no engine should go on with it.
class PackageDamaged : public AutomationError {
  public:
    using AutomationError::AutomationError;
};

}  // namespace package
