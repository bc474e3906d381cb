#pragma once
// What every seal frame has: the QFrame it is and the name of the document it shows.
#include <QFrame>
#include <string>

class TSealFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    void SetFileName(const std::string& name) { fileName_ = name; }
    void GetFileName(std::string& name) const { name = fileName_; }
    std::string GetFileName() const { return fileName_; }

protected:
    std::string fileName_;
};
