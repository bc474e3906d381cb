/*
 * Gives the PDF writer one exception type and the fixed texts it is thrown with. TPDFException
 * inherits the constructors of std::runtime_error, so a throw site passes one of the pdfmsg
 * constants and the handler reads it back through what(). The constants are inline pointers to
 * string literals, so the header can be included in many sources and the texts need no freeing.
 */
#pragma once
// The writer's exception and the texts of its messages.
#include <stdexcept>
#include <string>

// Refusals and failures of the PDF writer.
class TPDFException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace pdfmsg {
inline constexpr const char* SInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* SCompressionError = "Compression error";
inline constexpr const char* SRC4InvalidKeyLength = "RC4: Invalid key length";
inline constexpr const char* SMaskImageCannotHaveMask = "Mask Image cannot have mask";
inline constexpr const char* SNotValidImage = "Not valid image.";
// Raised by TPDFImages::AddImage when the mask index is not below the number of images added so
// far, so a mask has to be added before its user.
inline constexpr const char* SUnknowMaskImageOutOfBound = "Unknow Mask Image. Out of bound.";
inline constexpr const char* SMaskImageNotMarked = "Mask Image not marked as \"Mask Image\".";
inline constexpr const char* SCreateMaskAvailableOnlyForBitmap = "Create Mask available only for bitmap images";
inline constexpr const char* SCCITTCompressionWorkOnlyForBitmap = "CCITT compression work only for bitmap";
inline constexpr const char* SCannotChangePageInOnePassMode = "Cannot change page in one pass mode";
// AddImage throws this one as a plain std::runtime_error, so a handler for TPDFException alone
// does not catch it.
inline constexpr const char* SCannotCompressNotMonochromeImageViaCCITT = "Cannot compress not monochrome image via CCITT";
inline constexpr const char* SURLCannotBeEmpty = "URL cannot be empty";
inline constexpr const char* SAnnotationMustHavePageAsOwner = "Annotation must have TPDFPage as owner";
inline constexpr const char* SCannotCreateURLToWatermark = "Cannot create URL to watermark";
inline constexpr const char* SCanvasForThisPageAlreadyCreated = "Canvas for this page already created";
inline constexpr const char* SPageInProgress = "Page in progress";
inline constexpr const char* SOutOfRange = "Out of range";
inline constexpr const char* SGenerationPDFFileNotActivated = "Generation PDF file not activated";
inline constexpr const char* SGenerationPDFFileInProgress = "Generation PDF file in progress";
// Texts raised outside the message table.
inline constexpr const char* SCannotChangeThisValue = "Cannot change this value";
inline constexpr const char* SCannotConvertTextToUnicode = "Cannot convert text to unicode";
// Covers both a face that cannot be opened and metrics that cannot be read.
inline constexpr const char* SCannotReceiveDataFromFont = "Cannot recieve data from font";
inline constexpr const char* SIncorrectFontFormat = "Incorrect or unknown font format";
inline constexpr const char* SOffsetError = "Offset Error";
inline constexpr const char* SNotSetOutputStream = "Not set output stream.";
inline constexpr const char* SNotBWImage = "Not b/w image.";
// CompressCCITT uses this general text when the pixel buffer is shorter than its rows require.
inline constexpr const char* SError = "Error";

// The message of a resource identifier (64640..64671); empty for an unknown one.
const char* MessageText(int id);
}  // namespace pdfmsg
