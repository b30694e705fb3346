// The keys of the values recognised in a document (the reply of `import_and_ocr`). Every key but
// a hint is the id of the catalogue field the value may fill; a hint is shown nowhere as a field
// and fills none. The core names its keys in core/src/ocr/recognised_fields.h, and
// recognisedFields.test.ts holds every one of them to the field catalogue or to the hints here.

/** The keys of recognised values that fill no field: a phone number seen in the text. */
export const recognitionHints: readonly string[] = ["phone_hint"];

/** True when a recognised value's key is a hint, which no field takes. */
export function isRecognitionHint(key: string): boolean {
  return recognitionHints.includes(key);
}
