// The maker's server, fixed when the interface is built (the native build passes its setting).

/** The server's origin without a trailing slash, so that paths can be appended with "/". */
export const serverOrigin = __VELLUMARK_SERVER__.replace(/\/+$/, "");
