// Build tool: renders the tool icons from their SVG masters into PNG files.
//   svgicons OUTDIR MASTER.svg ...
// Each master becomes OUTDIR/<base name>.png at the size its width and height give.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: svgicons OUTDIR MASTER.svg ...\n");
    return 2;
  }
  const QDir out(args.at(1));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "svgicons: cannot create %s\n", qPrintable(out.path()));
    return 1;
  }
  for (int i = 2; i < args.size(); ++i) {
    QSvgRenderer svg(args.at(i));
    const QSize size = svg.defaultSize();
    if (!svg.isValid() || size.isEmpty()) {
      std::fprintf(stderr, "svgicons: %s is not a usable SVG file\n", qPrintable(args.at(i)));
      return 1;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, true);
      svg.render(&p);
    }
    const QString target = out.filePath(QFileInfo(args.at(i)).completeBaseName() + ".png");
    if (!image.save(target, "PNG")) {
      std::fprintf(stderr, "svgicons: cannot write %s\n", qPrintable(target));
      return 1;
    }
  }
  return 0;
}
