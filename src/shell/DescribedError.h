#pragma once

#include <QString>
#include <stdexcept>

// A failure that carries the text the user sees in the error report.
class DescribedError : public std::runtime_error {
  public:
    explicit DescribedError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}

    const QString& description() const noexcept { return description_; }

  private:
    QString description_;
};

// The description of any caught exception: ours carry one, others give their what().
inline QString describe(const std::exception& e) {
    if (auto* d = dynamic_cast<const DescribedError*>(&e)) {
        return d->description();
    }
    return QString::fromUtf8(e.what());
}
