// client_boxes_driver FOLDER
// The client program (RunClient) with FOLDER as its program folder. Every message box is
// written to stdout as one line, "box: " and its text with line breaks as "\n", and answered
// OK. A sixth box ends the process with exit code 3: a box that keeps coming back.
#include "client_driver.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

class PrintingAnswerer : public platform::MessageAnswerer {
public:
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        std::string text = platform::displayText(request.text);
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
        std::cout << "box: " << text << std::endl;
        if (++count_ > 5) std::_Exit(3);
        return platform::Reply::Ok;
    }

private:
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: client_boxes_driver FOLDER\n";
        return 2;
    }
    return runClientIn(argv[1], std::make_shared<PrintingAnswerer>(), argv);
}
