/// <reference types="vite/client" />
declare const __VELLUMARK_SERVER__: string;
declare const __VELLUMARK_RELAY_KEY__: string;
/** True in a test build (VELLUMARK_AUTOMATION): the page offers the window tests their hooks. */
declare const __VELLUMARK_TEST_BUILD__: boolean;
