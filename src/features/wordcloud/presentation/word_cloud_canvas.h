#pragma once

// The drawing area of the word cloud page: lays the items out (cached by
// canvas size and a signature of items, weights and colour mode), plays the
// entrance after every new layout, opens the entries behind a tapped word
// and, on a long press, saves the finished cloud as a PNG and shares it.

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "shared/graph/canvas_text.h"
#include "features/wordcloud/domain/word_cloud_color_mode.h"
#include "features/wordcloud/domain/word_cloud_layout.h"
#include "features/wordcloud/presentation/word_cloud_painter.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

namespace velkaris {

class WordCloudCanvas : public QWidget {
    Q_OBJECT
public:
    using PlacedWord = WordCloudLayout::PlacedWord;

    // A press held this long without moving saves and shares the cloud.
    static constexpr int kLongPressMs = 500;
    // A press that moves further than this is a drag, not a tap.
    static constexpr double kTapSlop = 8;
    // A tap this close beside a word still selects it.
    static constexpr double kHitSlop = 4;

    explicit WordCloudCanvas(ProviderContainer& container, QWidget* parent = nullptr);

    struct Inputs {
        QList<WordFrequency> words;
        std::vector<EntryWithTags> entries;
        WordCloudColorMode colorMode = WordCloudColorMode::art;
        bool isActive = false;
        bool privateUnlocked = false;
    };
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    static QString signature(const QList<WordFrequency>& items);
    static QString layoutSignature(const QList<WordFrequency>& items, WordCloudColorMode mode);

    const std::vector<PlacedWord>& placed() const { return m_placed; }
    double entranceValue() const { return m_progress; }
    bool isEntranceRunning() const { return m_controller.state() == QAbstractAnimation::Running; }
    bool isSaving() const { return m_saving; }
    // How many layouts were computed (a cached one is not counted).
    int layoutCount() const { return m_layoutCount; }
    QString emptyText() const;

    // The placed word a point selects, the last (smallest) first.
    std::optional<PlacedWord> wordAt(QPointF point) const;
    // Opens the sheet of a word's entries when it has any.
    void onWordTap(const PlacedWord& word);
    // Saves the finished cloud as a PNG in the share folder and hands it to
    // the share sheet; ignored while a save runs or nothing is placed.
    QCoro::Task<> saveWordCloudImage();
    // The finished cloud on the surface colour at `pixelRatio`.
    QImage renderImage(qreal pixelRatio) const;

    void invalidateLayoutCache();

Q_SIGNALS:
    void saveFinished(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateLayout(QSizeF size);
    void noteWindowSize();
    void scheduleLayoutWarmup(int remaining = 2);
    void restartEntrance();
    void paintEmpty(QPainter& painter);
    void cancelPress();

    ProviderContainer& m_container;
    Inputs m_inputs;
    QVariantAnimation m_controller;
    double m_progress = 0;
    bool m_saving = false;
    std::vector<PlacedWord> m_placed;
    std::vector<CanvasText> m_texts;
    // The words drawn once for the screen's pixel ratio (see the painter).
    std::vector<WordCloudPainter::Sprite> m_sprites;
    qreal m_spriteRatio = 0;
    QSizeF m_layoutSize;
    QString m_layoutKey;
    std::optional<QSize> m_lastWindowSize;
    int m_layoutCount = 0;
    QTimer m_longPress;
    bool m_pressed = false;
    bool m_pressMoved = false;
    QPointF m_pressPos;
};

} // namespace velkaris
