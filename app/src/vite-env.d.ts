/// <reference types="vite/client" />
declare const __VELLUMARK_SERVER__: string;
declare const __VELLUMARK_RELAY_KEY__: string;
